/*
 * Maps the range without touching it, asks mincore about sample pages and takes a majority; a tie,
 * or no answer at all, counts as cached.
 */
#include "platform/page_cache.h"

#include <sys/mman.h>

#include "platform/mapped_reading.h"

namespace orvela::platform {

bool MostlyInPageCache(int fd, std::uint64_t from, std::uint64_t to, unsigned samples) {
  if (to <= from || samples == 0) return true;
  const std::uint64_t page = MappingPageSize();
  const std::uint64_t first = from / page * page;
  const std::uint64_t bytes = to - first;
  if (bytes > static_cast<std::uint64_t>(SIZE_MAX / 2)) return true;
  void* map = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED, fd, static_cast<off_t>(first));
  if (map == MAP_FAILED) return true;
  const std::uint64_t pages = (bytes + page - 1) / page;
  unsigned asked = 0, held = 0;
  for (unsigned i = 0; i < samples; ++i) {
    // With 100 pages and 4 samples this gives pages 12, 37, 62 and 87. The index stays below
    // pages, even when there are fewer pages than samples and some are asked twice.
    const std::uint64_t at = pages * (2 * i + 1) / (2 * samples);  // the middle of each of `samples` parts
    unsigned char in = 0;
    if (mincore(static_cast<unsigned char*>(map) + at * page, 1, &in) != 0) continue;
    ++asked;
    held += in & 1;
  }
  munmap(map, static_cast<std::size_t>(bytes));
  return asked == 0 || 2 * held >= asked;
}

}  // namespace orvela::platform
