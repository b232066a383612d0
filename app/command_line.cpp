/*
 * Turns the process arguments into the path and title that start-up uses, and into one line for
 * the framework. ArgumentsToStart decides whether the arguments stand as tokens or a lone one is
 * left to be split. BuildCommandLine supplies the joined line and SplitCommandLine takes such a
 * line apart; main passes PathExists as the existence check.
 */
#include "app/command_line.h"

#include <cstdint>
#include <string_view>

#include "platform/file_service.h"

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
      // The closing quote moves on even from an empty token, unlike a blank: "" t leaves the path
      // empty and makes t the title.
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

bool PathExists(const char* path) {
  std::uint32_t attributes = 0;
  return orvela::platform::LookUpPath(path, attributes);
}

StartArguments ArgumentsToStart(int argc, const char* const* argv, bool (*exists)(const char*)) {
  StartArguments start;
  if (argc == 2 && std::string_view(argv[1]).find('"') != std::string_view::npos && !exists(argv[1])) {
    start.commandLine = CString::FromUtf8(argv[1]);
    return start;
  }
  start.commandLine = BuildCommandLine(argc, argv);
  if (argc < 2) return start;
  start.whole = true;
  start.path = CString::FromUtf8(argv[1]);
  if (argc > 2) start.title = CString::FromUtf8(argv[2]);
  return start;
}
