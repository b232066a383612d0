// What a search needs of the line index: how many entries it has and where
// each starts. Entries are in file order, so a byte is found in them by a
// binary search.
#pragma once
#include <cstdint>

namespace orvela::search {

class LineStarts {
 public:
  virtual ~LineStarts() = default;
  virtual std::uint64_t Count() const = 0;
  // The read position of entry i, for i below Count().
  virtual std::uint64_t Position(std::uint64_t i) const = 0;
};

// The entry that holds the byte at pos: the last one that starts at or
// before it (entry 0 for a pos before them all). Count() must not be 0.
std::uint64_t EntryAt(const LineStarts& starts, std::uint64_t pos);

}  // namespace orvela::search
