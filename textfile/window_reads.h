// The read windows of a file read from start to end: where each starts, and
// the advice that lets the system read ahead of them. Windows are read on
// the thread that measures their lines, one call each, into a buffer that
// stays in that processor's cache for the scan that follows (a thread that
// read them elsewhere would hand the scan bytes from another processor's
// cache, and waiting for it costs more than the read itself); the system,
// told once that the file is read in order, reads ahead of the requests,
// from a disk in large steps.
#pragma once
#include <cstdint>

namespace orvela::textfile {

// Tells the system that fd is read from start to end. It changes no result.
void AdviseSequentialReading(int fd);

// Where a window of the file read from pos on best starts: up to 63 bytes
// (an even number of them for UTF-16, evenShift) before pos, so that the
// window's bytes lie at the same place within a cache line as the file's
// bytes in the system's cache, where the system copies fastest. `buffer` is
// the window's memory.
std::uint64_t AlignedWindowStart(std::uint64_t pos, const void* buffer, bool evenShift);

}  // namespace orvela::textfile
