#include "app/command_line.h"

#include <string_view>

CString BuildCommandLine(int argc, const char* const* argv) {
  CString line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (i > 1) line += u' ';
    const bool quote = arg.empty() || arg.find(' ') != std::string_view::npos;
    if (quote) line += u'"';
    line += CString::FromUtf8(arg);
    if (quote) line += u'"';
  }
  return line;
}

void SplitCommandLine(const CString& line, CString& path, CString& title) {
  CString* tokens[2] = {&path, &title};
  path.Empty();
  title.Empty();
  int k = 0;
  bool quoted = false;
  for (int i = 0; i < line.GetLength() && k < 2; ++i) {
    const char16_t c = line[i];
    if (c == u' ') {
      if (quoted)
        *tokens[k] += c;
      else if (!tokens[k]->IsEmpty())
        ++k;
    } else if (c == u'"') {
      if (!quoted) {
        quoted = true;
      } else {
        quoted = false;
        ++k;
      }
    } else {
      *tokens[k] += c;
    }
  }
}
