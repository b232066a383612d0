#include "platform/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace orvela::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void* HeapAllocate(std::size_t bytes) {
  void* memory = std::malloc(bytes);
  if (!memory || bytes < 2 * kHugePage) return memory;
  // Only the huge pages that lie wholly inside the allocation can be asked for.
  // It is a hint: without transparent huge pages the memory works the same.
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return memory;
}

void HeapRelease(void* memory) { std::free(memory); }

void PrepareForWriting(const void* block, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  if (!block || bytes == 0) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

JobMemory::JobMemory(std::size_t bytes, bool resident) {
  if (bytes == 0) return;
  // Whole huge pages, from a huge page's start; the slack before it is
  // never touched, so never resident.
  const std::size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  const std::size_t mapBytes = whole + kHugePage;
  void* map = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  m_map = map;
  m_mapBytes = mapBytes;
  const auto start = (reinterpret_cast<std::uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1);
  m_data = reinterpret_cast<unsigned char*>(start);
  // A hint: without transparent huge pages the memory works the same.
  madvise(m_data, whole, MADV_HUGEPAGE);
  if (resident) PrepareForWriting(m_data, bytes);
}

JobMemory::~JobMemory() {
  if (m_map) munmap(m_map, m_mapBytes);
}

JobMemory::JobMemory(JobMemory&& other) noexcept
    : m_map(std::exchange(other.m_map, nullptr)),
      m_mapBytes(std::exchange(other.m_mapBytes, 0)),
      m_data(std::exchange(other.m_data, nullptr)) {}

JobMemory& JobMemory::operator=(JobMemory&& other) noexcept {
  if (this != &other) {
    if (m_map) munmap(m_map, m_mapBytes);
    m_map = std::exchange(other.m_map, nullptr);
    m_mapBytes = std::exchange(other.m_mapBytes, 0);
    m_data = std::exchange(other.m_data, nullptr);
  }
  return *this;
}

std::size_t ResidentBytes(const void* block, std::size_t bytes) {
  if (!block || bytes == 0) return 0;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  std::size_t resident = 0;
  // A bounded vector of page states at a time.
  unsigned char states[4096];
  for (std::uintptr_t at = start; at < end;) {
    const std::uintptr_t span = std::min<std::uintptr_t>(end - at, page * sizeof states);
    if (mincore(reinterpret_cast<void*>(at), span, states) != 0) return resident;
    const std::size_t pages = (span + page - 1) / page;
    for (std::size_t i = 0; i < pages; ++i) resident += (states[i] & 1) ? page : 0;
    at += pages * page;
  }
  return resident;
}

}  // namespace orvela::platform
