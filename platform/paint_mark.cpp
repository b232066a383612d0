/*
 * Writes one timestamp line per call to a descriptor number parsed from the environment; both
 * public functions share that cached number, where -1 means off.
 */
#include "platform/paint_mark.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvela::platform {

namespace {

int MarkDescriptor() {
  static const int fd = [] {
    const char* v = std::getenv(kPaintMarkVariable);
    if (!v || !*v) return -1;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // The whole text must be a number: "7x" and "-3" give -1, and the upper bound keeps the cast
    // within int.
    return *end == 0 && n >= 0 && n < 1 << 20 ? static_cast<int>(n) : -1;
  }();
  return fd;
}

}  // namespace

bool PaintMarksWanted() { return MarkDescriptor() >= 0; }

void MarkPaint() {
  const int fd = MarkDescriptor();
  if (fd < 0) return;
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (n > 0) (void)!::write(fd, line, static_cast<size_t>(n));
}

}  // namespace orvela::platform
