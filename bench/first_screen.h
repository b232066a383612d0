// From process start to the first painted screen: the real program on a
// window system with a real clock (X11 on an Xvfb of the benchmark's own, and
// the terminal on a pseudo-terminal it reads), timed by the paint marks the
// backends write (ORVELA_PAINT_MARK_FD), on files cached and evicted from the
// page cache.
#pragma once
#include <cstdint>
#include <vector>

#include "bench/input_files.h"

namespace orvela::bench {

// sizes: the input sizes in bytes; runs: the runs of each row (the median is
// given, with the least and the most).
void FirstScreenRows(const ScratchDir& dir, const std::vector<std::uint64_t>& sizes, int runs);

}  // namespace orvela::bench
