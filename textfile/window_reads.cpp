#include "textfile/window_reads.h"

#include <fcntl.h>

namespace orvela::textfile {

void AdviseSequentialReading(int fd) {
  // Advice only: a system that ignores it reads the same bytes.
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::uint64_t AlignedWindowStart(std::uint64_t pos, const void* buffer, bool evenShift) {
  std::uint64_t shift = (pos - static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer))) & 63;
  if (evenShift) shift &= ~std::uint64_t{1};
  return shift > pos ? pos : pos - shift;
}

}  // namespace orvela::textfile
