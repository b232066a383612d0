// Top-level windows of other programs: finding one by its exact title, and
// the synchronous send of a message to it (see host_protocol.h), which waits
// for the host's reply, the window's end, or the time bound.
#pragma once
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "platform/x11/title_match.h"
#include "platform/x11/x_connection.h"

namespace orvela::platform::x11 {

class ForeignWindows {
 public:
  // replyWindow: a window of this program at which replies arrive.
  ForeignWindows(XConnection& x, Window replyWindow) : x_(x), replyWindow_(replyWindow) {}

  // A client window titled exactly utf8Title that is not one of own; None if none.
  Window find(std::string_view utf8Title, const std::set<Window>& own);
  bool send(Window target, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam,
            int timeoutMs);

 private:
  std::vector<Window> clientWindows();
  Window clientOf(Window topLevel, int depth);
  WindowNames namesOf(Window w);

  XConnection& x_;
  Window replyWindow_;
  std::uint32_t serial_ = 0;
};

}  // namespace orvela::platform::x11
