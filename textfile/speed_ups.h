// Switches that turn one speed-up of SkipLines off, so that the benchmark can
// show what each buys. Nothing in the program sets them, and the results are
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
};

namespace detail {
inline std::atomic<bool> sequentialOff{false};
inline std::atomic<bool> wholeBlocksOff{false};
}  // namespace detail

inline void SetSpeedUps(const SpeedUps& on) {
  UseSixteenByteVectorsOnly(!on.avx2);
  UseAtMostThirtyTwoByteVectors(!on.avx512);
  detail::sequentialOff.store(!on.adviseSequential);
  detail::wholeBlocksOff.store(!on.wholeBlocks);
}

inline bool AdviseSequentialOn() { return !detail::sequentialOff.load(std::memory_order_relaxed); }
inline bool WholeBlocksOn() { return !detail::wholeBlocksOff.load(std::memory_order_relaxed); }

}  // namespace orvela::textfile
