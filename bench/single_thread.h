// The index on one thread beside `wc -l`, median of several runs with the
// tools taking turns, page cache warm; and, with the index on all threads
// and the whole program too, for a file evicted from the page cache before
// every run, beside `cat file > /dev/null`.
#pragma once
#include <cstdint>
#include <string>

#include "bench/input_files.h"
#include "textfile/speed_ups.h"

namespace orvela::bench {

// For each input whose name holds `only` (all for an empty one): `runs`
// rounds of the compact index, the plain 8-byte index and wc -l in turn.
void SingleThreadRows(const ScratchDir& dir, std::uint64_t bytes, int runs, const std::string& only);

// For each input whose name holds `only`: `runs` rounds of the index on one
// thread, the index with all threads, the executable `program` from its start
// to its exit after End, cat and wc -l, each on the file just evicted from
// the page cache.
void ColdRows(const ScratchDir& dir, const std::string& program, std::uint64_t bytes, int runs,
              const std::string& only);

// The speed-ups but those that `off` names ("avx2", "avx512", "advice",
// "blocks", "mapped").
textfile::SpeedUps SpeedUpsWithout(const std::string& off);

// The index of an existing file, `runs` times, for profiling; `off` names
// the speed-ups to turn off, as above.
void IndexFileRows(const std::string& path, const char* codePage, int runs, const std::string& off);

}  // namespace orvela::bench
