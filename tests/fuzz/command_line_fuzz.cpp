// The command line: a random line splits exactly as the splitting rules say
// (checked against a small model here), its tokens are never longer than the
// line, and arguments without quotes come back whole from the line that
// BuildCommandLine makes of them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The splitting rules, written out on their own.
void ModelSplit(const std::u16string& line, std::u16string& path, std::u16string& title) {
  std::u16string tokens[3];
  int k = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size() && k < 2; ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      if (quoted) ++k;
      quoted = !quoted;
    } else if (c == u' ' && !quoted) {
      if (!tokens[k].empty()) ++k;
    } else {
      tokens[k] += c;
    }
  }
  path = tokens[0];
  title = tokens[1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input as a line of UTF-16 units, two bytes each, and as a list of
  // arguments separated by NUL bytes.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

  CString path, title;
  SplitCommandLine(CString(std::u16string_view(units)), path, title);
  std::u16string modelPath, modelTitle;
  ModelSplit(units, modelPath, modelTitle);
  FUZZ_CHECK(path.view() == modelPath && title.view() == modelTitle,
             "split of " << units.size() << " units differs from the rules");
  FUZZ_CHECK(static_cast<std::size_t>(path.GetLength() + title.GetLength()) <= units.size(),
             "tokens of " << path.GetLength() << " and " << title.GetLength()
                          << " units from a line of " << units.size());

  std::vector<std::string> args{"orvela"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  const CString line = BuildCommandLine(static_cast<int>(argv.size()), argv.data());
  SplitCommandLine(line, path, title);
  FUZZ_CHECK(path.GetLength() + title.GetLength() <= line.GetLength(),
             "tokens longer than the built line");
  bool quotes = false;
  for (std::size_t i = 1; i < args.size() && i <= 2; ++i)
    quotes = quotes || args[i].find('"') != std::string::npos;
  if (!quotes) {
    const CString want1 = CString::FromUtf8(args[1]);
    const CString want2 = args.size() > 2 ? CString::FromUtf8(args[2]) : CString();
    FUZZ_CHECK(path == want1, "argument 1 came back as \"" << path.ToUtf8() << "\"");
    FUZZ_CHECK(title == want2, "argument 2 came back as \"" << title.ToUtf8() << "\"");
  }

  // Start-up takes each argument as it stands, quotes and all, unless a
  // single one with a quote names nothing: then it is split as a line.
  const int argc = static_cast<int>(argv.size());
  for (bool named : {false, true}) {
    const StartArguments start =
        ArgumentsToStart(argc, argv.data(), named ? +[](const char*) { return true; } : +[](const char*) { return false; });
    const bool hostLine = argc == 2 && !named && args[1].find('"') != std::string::npos;
    FUZZ_CHECK(start.whole == !hostLine, "whole " << start.whole << " for " << argc - 1 << " arguments");
    if (hostLine) {
      FUZZ_CHECK(start.commandLine == CString::FromUtf8(args[1]), "the host's line was changed");
      continue;
    }
    FUZZ_CHECK(start.path == CString::FromUtf8(args[1]), "the path came back as \"" << start.path.ToUtf8() << "\"");
    const CString want2 = argc > 2 ? CString::FromUtf8(args[2]) : CString();
    FUZZ_CHECK(start.title == want2, "the title came back as \"" << start.title.ToUtf8() << "\"");
  }
  return 0;
}
