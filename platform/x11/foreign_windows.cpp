/*
 * Finds another program's top-level window by title and sends it a message whose answer is
 * awaited. The search goes through the manager's client list or, without one, through the root's
 * children, and compares the names read from each candidate. A send numbers its message and then
 * watches the event queue for the reply with that number or for the target's destruction.
 * Deadlines are absolute readings of clock_, not durations.
 */
#include "platform/x11/foreign_windows.h"

#include "platform/x11/host_protocol.h"

namespace orvela::platform::x11 {
namespace {

constexpr int kMaxSearchDepth = 4;  // manager frames nest a client only a few levels deep

}  // namespace

WindowNames ForeignWindows::namesOf(Window w) {
  WindowNames names;
  if (auto net = x_.property(w, "_NET_WM_NAME"); net && net->format == 8)
    names.netWmName = std::string(net->bytes.begin(), net->bytes.end());
  if (auto icccm = x_.property(w, "WM_NAME"); icccm && icccm->format == 8) {
    names.wmName = std::string(icccm->bytes.begin(), icccm->bytes.end());
    names.wmNameIsUtf8 = icccm->type == x_.atom("UTF8_STRING");
  }
  return names;
}

Window ForeignWindows::clientOf(Window window, int depth) {
  // The test comes before the depth limit, so with the top-level window at depth 0, windows down
  // to depth 4 are still examined.
  if (x_.property(window, "WM_STATE")) return window;
  if (depth >= kMaxSearchDepth) return None;
  for (Window child : x_.children(window)) {
    if (Window client = clientOf(child, depth + 1); client != None) return client;
  }
  return None;
}

std::vector<Window> ForeignWindows::clientWindows(std::uint64_t deadline) {
  std::vector<Window> clients;
  if (auto list = x_.longs(x_.root(), "_NET_CLIENT_LIST")) {
    for (long w : *list) clients.push_back(static_cast<Window>(w));
    return clients;
  }
  // No list: the client of each top-level window is the one with WM_STATE;
  // without any manager a top-level window is its own client.
  for (Window top : x_.children(x_.root())) {
    if (clock_() >= deadline) break;
    const Window client = clientOf(top, 0);
    clients.push_back(client != None ? client : top);
  }
  return clients;
}

Window ForeignWindows::find(std::string_view utf8Title, const std::set<Window>& own,
                            std::uint64_t deadline) {
  for (Window w : clientWindows(deadline)) {
    if (clock_() >= deadline) break;  // each window costs round trips to the server
    if (own.count(w)) continue;
    if (TitleMatches(namesOf(w), utf8Title)) return w;
  }
  return None;
}

bool ForeignWindows::send(Window target, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam, std::uint64_t deadline) {
  // A late reply to an earlier send that timed out carries a smaller number and so cannot pass for
  // the answer to this one.
  const std::uint32_t serial = ++serial_;
  {
    // The target belongs to another program and may vanish at any moment; the trap turns the
    // resulting X error into a false return.
    XConnection::ErrorTrap trap(x_);
    // To learn of the window's end while waiting.
    x_.selectInput(target, StructureNotifyMask);
    // The message format has 32-bit fields, so just the low halves travel: an lparam of -1 goes
    // out as 0xFFFFFFFF.
    HostMessage m{message, static_cast<std::uint32_t>(wparam), static_cast<std::uint32_t>(lparam),
                  serial, static_cast<std::uint32_t>(replyWindow_)};
    x_.sendClientMessage(target, target, kHostMessageAtom, EncodeHostMessage(m), NoEventMask);
    if (trap.failed()) return false;  // the window is gone already
  }
  struct Wanted {
    Window target, replyWindow;
    Atom replyType;
    std::uint32_t serial;
  } wanted{target, replyWindow_, x_.atom(kHostReplyAtom), serial};
  auto match = [](const XEvent& e, void* context) {
    auto* w = static_cast<Wanted*>(context);
    if (e.type == DestroyNotify) return e.xdestroywindow.window == w->target;
    if (e.type != ClientMessage || e.xclient.window != w->replyWindow ||
        e.xclient.message_type != w->replyType || e.xclient.format != 32)
      return false;
    ClientData data;
    std::copy(e.xclient.data.l, e.xclient.data.l + 5, data.begin());
    return DecodeHostReply(data).serial == w->serial;
  };
  XEvent event;
  bool handled = false;
  for (;;) {
    // The queue is looked at before the clock, so an answer that has already arrived counts even
    // if the deadline has passed. A DestroyNotify also ends the wait, but leaves handled false.
    if (x_.takeEvent(event, match, &wanted)) {
      handled = event.type == ClientMessage;
      break;
    }
    const std::uint64_t now = clock_();
    if (now >= deadline) break;
    if (x_.waitReadable(static_cast<int>(deadline - now)) == XConnection::WaitResult::Closed)
      break;
  }
  // The target may have been destroyed by now, so withdrawing the event selection needs a trap as
  // well.
  XConnection::ErrorTrap trap(x_);
  x_.selectInput(target, NoEventMask);
  return handled;
}

}  // namespace orvela::platform::x11
