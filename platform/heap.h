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

// How many bytes of the pages that [block, block + bytes) touches are
// resident: a measure of what a block that is filled as it goes costs.
std::size_t ResidentBytes(const void* block, std::size_t bytes);

}  // namespace orvela::platform
