// Searching whole files with FileSearch beside grep, on inputs made for the
// run: a literal that occurs once at the end, case-sensitive and not, and an
// expression, in an 8-bit code page, UTF-8 and UTF-16; and the step to a
// match a screen further on.
#pragma once
#include <cstdint>

#include "bench/input_files.h"

namespace orvela::bench {

// Prints the search rows for inputs of about `bytes` bytes made in dir.
void SearchRows(const ScratchDir& dir, std::uint64_t bytes);

}  // namespace orvela::bench
