// Input through the spool: the viewer, in-process on the headless window
// system with a real clock and its own message loop, shows a compressed file
// or standard input fed by `cat FILE`; the time to the first screen and to
// the whole index, beside the system's tools on the same input.
#pragma once
#include <cstdint>
#include <string>

namespace orvela::bench {

struct InputSessionFigures {
  bool ok = false;
  char error[200] = {};
  double firstScreenSeconds = 0;    // from start-up (for a pipe: cat's start) to the first paint of text
  double firstPassSeconds = 0;      // from the same start to the end of the first pass and its screen
  std::uint64_t firstPassLines = 0;
  char firstRow[64] = {};           // the first row on screen after the first pass, UTF-8
  double wholeIndexSeconds = 0;     // from the same start until the input ended and all of it is indexed
  double inputEndedSeconds = 0;     // from the same start until the spool's reader stopped (seen between ticks)
  std::uint64_t indexedLines = 0;
  std::uint64_t spooledBytes = 0;
  char stop[16] = {};               // why reading stopped
  double longestBusySeconds = 0;    // the longest stretch between two looks at input, after the first screen
};

// Views path with [Alloc] MaxNumLines=maxLines; folder holds the stand-in
// executable's settings file. With fromCat the viewer is given "-", its
// standard input a pipe from `cat path`; else path itself (compressed).
InputSessionFigures RunInputSession(const std::string& folder, const std::string& path, std::uint64_t maxLines,
                                    bool fromCat);

}  // namespace orvela::bench
