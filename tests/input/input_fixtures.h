// Texts and their compressed forms for the input tests, made with the
// system's own compressors, and a viewer run that waits for its input.
#pragma once
#include <string>
#include <vector>

#include "tests/faults/live_viewer.h"
#include "tests/support/json.h"
#include "tests/support/test_text.h"

namespace inputtest {

using testsupport::NumberedLines;
// The bytes the shell command (a compressor reading standard input) makes of input.
std::string Filter(const std::string& command, const std::string& input);

struct Format {
  const char* name;      // as the viewer reports it
  const char* compress;  // the command that makes it
};
// gzip, xz, zstd, bzip2 and lz4.
const std::vector<Format>& Formats();

// Ticks and dumps until the input has stopped and a last tick indexed what
// it brought; returns that state. Every wait is bounded by the viewer's own
// time limit.
testsupport::Json SettledState(testsupport::LiveViewer& viewer);
// The state of the "input" member of a state event ("" when there is none).
std::string InputState(const testsupport::Json& state);

}  // namespace inputtest
