// Top-level windows of other programs: finding one by its exact title, and
// the synchronous send of a message to it (see host_protocol.h), which waits
// for the host's reply, the window's end, or the time bound.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/x11/monotonic_clock.h"
#include "platform/x11/title_match.h"
#include "platform/x11/x_connection.h"

namespace orvela::platform::x11 {

class ForeignWindows {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds, monotonic

  // replyWindow: a window of this program at which replies arrive.
  ForeignWindows(XConnection& x, Window replyWindow, Clock clock = MonotonicMs)
      : x_(x), replyWindow_(replyWindow), clock_(std::move(clock)) {}

  // A client window titled exactly utf8Title that is not one of own; None if
  // none, or when the clock reaches deadline before one is found.
  Window find(std::string_view utf8Title, const std::set<Window>& own, std::uint64_t deadline);
  // Sends the message and waits for the answer until the clock reaches
  // deadline (a deadline already passed still sends, and takes only an
  // answer that has come).
  bool send(Window target, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam,
            std::uint64_t deadline);

 private:
  std::vector<Window> clientWindows(std::uint64_t deadline);
  Window clientOf(Window topLevel, int depth);
  WindowNames namesOf(Window w);

  XConnection& x_;
  Window replyWindow_;
  Clock clock_;
  std::uint32_t serial_ = 0;
};

}  // namespace orvela::platform::x11
