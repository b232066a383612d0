// The line index built straight on CTSMStdioFile, as the viewer's first pass
// builds it but without a clock: by skipping lines into the compact index, by
// skipping them into a plain array of 8-byte positions (how the index used to
// be kept), and, for comparison, by the ReadString loop.
#pragma once
#include <cstdint>
#include <string>

namespace orvela::bench {

struct IndexRun {
  std::uint64_t entries = 0;
  std::uint64_t finalPos = 0;
  double seconds = 0;
  std::uint64_t indexBytes = 0;  // resident memory of the index when built
};

enum class IndexMethod { compact, plainArray, readString };

// Indexes the whole file (at most `capacity` entries) under the system code
// page in force; the best of `runs` runs.
IndexRun TimeIndex(const std::string& path, IndexMethod method, std::uint64_t capacity, int runs);

// The compact index and the plain array in turn, `runs` times each, so that
// a change in the machine's load falls on both alike; the best of each.
struct IndexPair {
  IndexRun compact;
  IndexRun plain;
};
IndexPair TimeBothIndexes(const std::string& path, std::uint64_t capacity, int runs);

struct LookupFigures {
  std::uint64_t entries = 0;
  double positionNs = 0;           // the position of a random entry, compact index
  double plainPositionNs = 0;      // the same from a plain array of 8-byte positions
  double lowerBoundNs = 0;         // the entry of a random byte position
};

// Random lookups in the compact index of the whole file.
LookupFigures TimeLookups(const std::string& path, std::uint64_t capacity);

}  // namespace orvela::bench
