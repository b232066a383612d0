// Follow mode against a growing file: a writer thread appends numbered lines
// at a fixed rate while the viewer, in-process on the headless window system
// with a real clock, follows the file with the status line and numbers on.
#pragma once
#include <cstdint>
#include <string>

namespace orvela::bench {

struct FollowFigures {
  bool ok = false;
  char error[200] = {};
  double writeSeconds = 0;           // how long the writer wrote
  std::uint64_t bytesWritten = 0;    // by the writer, beside the lines there at the start
  std::uint64_t linesWritten = 0;
  std::uint64_t linesShown = 0;      // of those, reached by the last row on screen
  // From the write of a line to the first tick after which the last row on
  // screen is that line or a later one.
  double medianLagSeconds = 0, maxLagSeconds = 0, p99LagSeconds = 0;
  double maxLagWrittenSeconds = 0;   // when the line of the largest lag was written, from the writer's start
  std::uint64_t ticksWithNewLines = 0;
  double longestGapSeconds = 0;      // between two moves of the last row while the writer wrote
  double longestTickSeconds = 0;     // handling one tick: indexing, composition, painting
  std::uint64_t linesInFile = 0;     // at the end, with those there at the start
  std::uint64_t indexedWhenWriterStopped = 0;
  std::uint64_t indexedAtEnd = 0;
  std::uint64_t entriesAmiss = 0;    // index entries that are not the start of a line, once, in order
  std::uint64_t firstEntryAmiss = 0;
  std::uint64_t firstAmissPos = 0;
  bool firstAmissRepeats = false;    // not after the entry before it (else: not after a line feed)
  double catchUpSeconds = -1;        // from the writer's end until all was indexed
  bool stillFollowing = false;
};

// Views a file in folder with [View] Follow=1 StatusLine=1 LineNumbers=1
// while a thread appends lines of 20 to 120 characters at bytesPerSecond
// for `seconds`.
FollowFigures RunFollowSession(const std::string& folder, double bytesPerSecond, double seconds);

}  // namespace orvela::bench
