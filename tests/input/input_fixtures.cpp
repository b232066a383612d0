/*
 * Makes compressed test data by piping text through shell commands, and polls a running viewer
 * until its input state is no longer "reading".
 */
#include "tests/input/input_fixtures.h"

#include <stdexcept>
#include <thread>

#include "tests/support/process.h"

namespace inputtest {

std::string Filter(const std::string& command, const std::string& input) {
  testsupport::ProcessOptions options;
  options.input = input;
  const testsupport::ProcessResult r = testsupport::RunProcess("/bin/sh", {"-c", command}, options);
  // A compressor that is not installed ends here too, as sh then exits with 127.
  if (r.exitCode != 0) throw std::runtime_error(command + " failed: " + r.err);
  return r.out;
}

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"gzip", "gzip -c"}, {"xz", "xz -c"}, {"zstd", "zstd -qc"}, {"bzip2", "bzip2 -c"}, {"lz4", "lz4 -qc"}};
  return formats;
}

std::string InputState(const testsupport::Json& state) {
  const testsupport::Json& input = state["view"]["input"];
  // A plain file's "" differs from "reading", so SettledState does not wait for it.
  return input.isNull() ? std::string() : input["state"].asString();
}

testsupport::Json SettledState(testsupport::LiveViewer& viewer) {
  for (;;) {
    viewer.send("tick 200");
    testsupport::Json s = viewer.state();
    if (InputState(s) != "reading") {
      // Input may have stopped after the tick above, leaving its last lines unindexed.
      viewer.send("tick 200");
      return viewer.state();
    }
    // Ticks move only the viewer's clock; the decoder needs real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace inputtest
