// Whether the system's page cache holds a file's bytes, for readers that read
// differently from a disk than from memory.
#pragma once
#include <cstdint>

namespace orvela::platform {

// Whether the page cache holds most of [from, to) of the file open as fd,
// judged from `samples` pages spread evenly over the range. Nothing is read
// and no page is touched (the file is mapped and asked with mincore), so a
// file cut short meanwhile does no harm. True where the system cannot tell.
bool MostlyInPageCache(int fd, std::uint64_t from, std::uint64_t to, unsigned samples = 16);

}  // namespace orvela::platform
