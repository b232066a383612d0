// Switches that turn one speed-up of SkipLines off, so that the benchmark can
// show what each buys (and the tests can take each path). Nothing in the program sets them, and the results are
// the same with any of them off: only the time changes.
#pragma once
#include <atomic>

#include "textfile/line_scan.h"

namespace orvela::textfile {

struct SpeedUps {
  bool avx2 = true;              // the 32-byte vector path, where the processor has it
  bool adviseSequential = true;  // the system told that the file is read in order; windows aligned to its cache
  bool wholeBlocks = true;       // 64-byte blocks whose lines all end there, taken at once
  bool avx512 = true;            // one 64-byte compare a block, where the processor has it
  bool mapped = true;            // lines measured in a mapping of the file, not in copies of it
};

namespace detail {
inline std::atomic<bool> sequentialOff{false};
inline std::atomic<bool> wholeBlocksOff{false};
inline std::atomic<bool> mappedOff{false};
inline std::atomic<bool> mapEvenSmallFiles{false};
}  // namespace detail

inline void SetSpeedUps(const SpeedUps& on) {
  UseSixteenByteVectorsOnly(!on.avx2);
  UseAtMostThirtyTwoByteVectors(!on.avx512);
  detail::sequentialOff.store(!on.adviseSequential);
  detail::wholeBlocksOff.store(!on.wholeBlocks);
  detail::mappedOff.store(!on.mapped);
}

// For the tests: files of any size are mapped, so that small ones take the
// mapped path too.
inline void MapEvenSmallFiles(bool on) { detail::mapEvenSmallFiles.store(on); }

inline bool AdviseSequentialOn() { return !detail::sequentialOff.load(std::memory_order_relaxed); }
inline bool WholeBlocksOn() { return !detail::wholeBlocksOff.load(std::memory_order_relaxed); }
inline bool MappedScanningOn() { return !detail::mappedOff.load(std::memory_order_relaxed); }

// Below this many bytes from the read position to the file's end, one read
// into the window costs less than a mapping.
inline unsigned long long LeastMappedBytes() {
  return detail::mapEvenSmallFiles.load(std::memory_order_relaxed) ? 0 : 1ull << 20;
}

}  // namespace orvela::textfile
