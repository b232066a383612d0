// The general heap, for storage the program allocates once and fills from
// start to end, such as the line index.
#pragma once
#include <cstddef>

namespace orvela::platform {

// bytes from the heap, or null when there are not so many. Pages are resident
// only once written; a large allocation asks the system for huge pages, so that
// filling it takes one page fault every 2 MiB rather than every 4 KiB.
void* HeapAllocate(std::size_t bytes);

// Gives back what HeapAllocate gave; null does nothing.
void HeapRelease(void* memory);

// Makes the pages of [block, block + bytes) resident and writable without
// writing them (what they hold stays as it is), so that a thread that fills
// them later takes no page faults; another thread may do it meanwhile. A hint:
// where the system cannot, nothing happens.
void PrepareForWriting(const void* block, std::size_t bytes);

// The buffers of one job of several threads, had from the system in one
// piece, zeroed, in huge pages where it has them, and given back in one
// piece: buffers of each thread's own would each take a page fault every
// 4 KiB, and each giving back would interrupt every processor the program
// runs on.
class JobMemory {
 public:
  JobMemory() = default;
  // bytes of memory; resident at once when `resident` (on this thread,
  // before the job's threads start), else page by page as it is written.
  // Throws std::bad_alloc when the system refuses.
  JobMemory(std::size_t bytes, bool resident);
  ~JobMemory();
  JobMemory(const JobMemory&) = delete;
  JobMemory& operator=(const JobMemory&) = delete;
  JobMemory(JobMemory&& other) noexcept;
  JobMemory& operator=(JobMemory&& other) noexcept;

  unsigned char* Data() const { return m_data; }

 private:
  void* m_map = nullptr;
  std::size_t m_mapBytes = 0;
  unsigned char* m_data = nullptr;
};

// How many bytes of the pages that [block, block + bytes) touches are
// resident: a measure of what a block that is filled as it goes costs.
std::size_t ResidentBytes(const void* block, std::size_t bytes);

}  // namespace orvela::platform
