// Milliseconds of the monotonic clock: for waits, repeats and the tick counter.
#pragma once
#include <chrono>
#include <cstdint>

namespace orvela::platform::x11 {

inline std::uint64_t MonotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace orvela::platform::x11
