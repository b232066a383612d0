// The index on several cores: its speed with 1, 2, 4 and all threads beside
// `wc -l`, and the whole program from its start to the last line composed
// after End (headless, the clock still, so the first pass takes the whole
// file) with one thread and with all, beside `wc -l`, with its peak memory.
// Medians of several runs, the tools taking turns, page cache warm.
#pragma once
#include <cstdint>
#include <string>

#include "bench/input_files.h"

namespace orvela::bench {

// For each of the six kinds of the index tables whose name holds `only`.
void ThreadRows(const ScratchDir& dir, std::uint64_t bytes, int runs, const std::string& only);

// A log of `bytes` bytes (and one of eightBytes, when not 0) and 100 M short
// lines, each viewed by the executable `program` `runs` times.
void WholeProgramRows(const ScratchDir& dir, const std::string& program, std::uint64_t bytes,
                      std::uint64_t eightBytes, int runs);

}  // namespace orvela::bench
