#include "platform/heap.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace orvela::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void* HeapAllocate(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (!block || bytes < 2 * kHugePage) return block;
  // Only the huge pages that lie wholly inside the block can be asked for.
  // It is a hint: without transparent huge pages the block works the same.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return block;
}

void HeapRelease(void* block) { std::free(block); }

}  // namespace orvela::platform
