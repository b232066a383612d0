// The viewer itself, in-process on the headless window system with a real
// clock: start to the first screen, composition after keys and the scroll
// bar's thumb, and resident memory. Runs in a child process of its own, so
// that its memory figures are its own.
#pragma once
#include <cstdint>
#include <string>

namespace orvela::bench {

struct ViewerFigures {
  bool ok = false;
  char error[200] = {};
  double firstScreenSeconds = 0;   // from start-up until the first handling of the desktop's events ends
  double firstPaintSeconds = 0;    // from start-up to the view's last paint in that handling
  double firstTextSeconds = 0;     // from start-up to the first paint of text (an early screen, if one came)
  std::uint64_t firstPassLines = 0;
  bool timerRunning = false;       // the first pass ran out of time
  double ticksSeconds = 0;         // wall time until ticks reached the end, if they ran
  double tickWorkSeconds = 0;      // of that, the time spent handling ticks
  double longestTickSeconds = 0;
  std::uint64_t tickLines = 0;     // lines the ticks indexed
  std::uint64_t indexedLines = 0;  // in the end
  // Median wall time of handling the input: command, composition, scroll
  // bar and painting.
  double endSeconds = 0, pageUpSeconds = 0, thumbSeconds = 0;
  // Median time of ComposePage alone, repeated at the page the input left.
  double composeEndSeconds = 0, composePageUpSeconds = 0, composeThumbSeconds = 0;
  double updateScrollBarSeconds = 0;  // one call, as a tick makes after every line
  std::uint64_t peakResidentKiB = 0;  // VmHWM after indexing
  std::uint64_t residentKiB = 0;      // VmRSS after indexing
  std::uint64_t indexBytes = 0;       // resident memory of the line index after indexing
  char lastRowAfterEnd[64] = {};      // the last row on screen after the first End, UTF-8
  // With the status line and line numbers on: Enter of ":N" for the middle
  // line, of ":50%", and the memory of the numbering table.
  double goToMiddleSeconds = 0, goToHalfSeconds = 0;
  std::uint64_t numberingBytes = 0;
  // From the first screen until the lines found were counted (the keys are
  // timed after it), the longest handling while they were, and the status
  // line at the first screen and once counted, UTF-8.
  double countedSeconds = 0, longestCountSliceSeconds = 0;
  char firstStatus[160] = {}, countedStatus[160] = {};
  // With firstScreenOnly and the status line and numbers on: End at once
  // after the first screen, before the lines found are counted.
  double endAtFirstScreenSeconds = 0;
};

// Views the file with "MaxNumLines" set to maxLines; the folder holds the
// stand-in executable's settings file. With shortFirstPass the clock runs 20
// times too fast until the first screen, so that the first pass stops after
// about 100 ms and ticks index the rest; the inputs are then left out. With
// untilFull, ticks are awaited until the index is full rather than until the
// end of the file. With firstScreenOnly the session ends after the first
// screen (and, with the status line and numbers, one End).
ViewerFigures RunViewerSession(const std::string& folder, const std::string& path, std::uint64_t maxLines,
                               bool shortFirstPass, bool untilFull = false, bool statusAndNumbers = false,
                               bool firstScreenOnly = false);

}  // namespace orvela::bench
