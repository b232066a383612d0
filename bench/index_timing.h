// The line index built straight on CTSMStdioFile, as the viewer's first pass
// builds it but without a clock: by skipping lines in blocks, and, for
// comparison, by the ReadString loop.
#pragma once
#include <cstdint>
#include <string>

namespace orvela::bench {

struct IndexRun {
  std::uint64_t entries = 0;
  std::uint64_t finalPos = 0;
  double seconds = 0;
};

enum class IndexMethod { skipLines, readString };

// Indexes the whole file (at most `capacity` entries) under the system code
// page in force; the best of `runs` runs.
IndexRun TimeIndex(const std::string& path, IndexMethod method, std::uint64_t capacity, int runs);

}  // namespace orvela::bench
