/*
 * Counts the affinity mask first, turns to the online processors when that fails or counts none,
 * and ends at 1.
 */
#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace orvela::platform {

unsigned ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace orvela::platform
