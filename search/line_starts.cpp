#include "search/line_starts.h"

namespace orvela::search {

std::uint64_t EntryAt(const LineStarts& starts, std::uint64_t pos) {
  std::uint64_t lo = 0;
  std::uint64_t hi = starts.Count();  // the answer lies in [lo, hi)
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (starts.Position(mid) <= pos) lo = mid;
    else hi = mid;
  }
  return lo;
}

}  // namespace orvela::search
