// One end-to-end run under valgrind: reads of uninitialised memory, invalid
// accesses and definite leaks fail it. Skipped where valgrind is missing and
// in sanitizer builds, which valgrind cannot run.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/faults/fault_check.h"
#include "tests/support/scripted_viewer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScriptedViewer;

// Tries PATH's entries in order and returns the first place where this process may execute name.
// An unset PATH reads as an empty one, and an empty result means nothing was found. Empty entries
// are passed over, so the current directory is not searched by accident.
fs::path FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

TEST(Valgrind, HeadlessRunHasNoMemoryErrors) {
#ifdef ORVELA_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer build cannot run under valgrind";
#endif
  const fs::path valgrind = FindOnPath("valgrind");
  if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";

  ScriptedViewer v;
  v.setSettings("[Tab]\nNumSpaces=3\n[Font]\nnSize=14\nFaceName=Mono\n");
  std::string text;
  // The text mixes 60 short tabbed rows ending in CR LF, one 3000-character line ending in a bare
  // LF, and a last line with no line end.
  for (int i = 0; i < 60; ++i) text += "row\t" + std::to_string(i) + "\r\n";
  const fs::path file = v.writeFile("small.txt", text + std::string(3000, 'x') + "\nend");

  testsupport::ProcessOptions options;
  options.env.emplace_back("ORVELA_UI", "headless");
  options.env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", "50");
  options.input =
      "host Gantry\ndump\nkey PageDown\nkey End\nkey Right\nscroll 4 20000\nresize 300 150\n"
      "tick 1000\nkey Home\ndump\nkey Escape\n";
  // Valgrind slows a program down many times over, so the limit is generous.
  options.timeout = std::chrono::seconds(300);
  // With --error-exitcode=1 valgrind turns its own findings into exit code 1, and otherwise passes
  // on the program's code. Only definite leaks count as errors.
  auto r = testsupport::RunProcess(
      valgrind.string(),
      {"--quiet", "--error-exitcode=1", "--leak-check=full", "--errors-for-leak-kinds=definite",
       v.executable().string(), file.string(), "Title"},
      options);
  faults::ExpectCleanEnd(r.timedOut, r.signal, r.err);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Valgrind starts its messages with "==pid==", and --quiet drops the banner and summary, so "=="
  // in the error output stands for a report.
  EXPECT_EQ(r.err.find("=="), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\"event\":\"host\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"event\":\"exit\",\"code\":0"), std::string::npos) << r.out;
}

}  // namespace
