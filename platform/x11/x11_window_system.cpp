/*
 * Serves the program's windowing calls with frames, message boxes, fonts and foreign windows that
 * share one X connection, and hands what the server reports back to the client. A frame's X window
 * id doubles as the handle the caller holds, and an unknown handle is ignored or gets a fallback
 * answer. waitEvents drains the event queue through dispatch, fires due scroll repeats, then lets
 * finishBatch report the handles gathered in configured_ and exposed_. findForeignWindow leaves
 * its result and deadline in host_ and hostDeadline_ for the sendForeignMessage that follows, and
 * waitEvents clears both.
 */
#include "platform/x11/x11_window_system.h"

#include <algorithm>
#include <utility>

#include "platform/paint_mark.h"
#include "platform/text_codec.h"
#include "platform/x11/host_protocol.h"
#include "platform/x11/monotonic_clock.h"
#include "platform/x11/x11_backend.h"

namespace orvela::platform {

std::unique_ptr<WindowSystem> CreateX11WindowSystem(std::string& error) {
  auto connection = x11::XConnection::Open(error);
  if (!connection) return nullptr;
  return std::make_unique<x11::X11WindowSystem>(std::move(connection));
}

}  // namespace orvela::platform

namespace orvela::platform::x11 {

// The other members are built from x_, and foreign_ takes replyWindow_, so the declaration order
// in the class must keep x_ first and replyWindow_ before foreign_.
X11WindowSystem::X11WindowSystem(std::unique_ptr<XConnection> connection)
    : x_(std::move(connection)),
      fonts_(std::make_unique<FontStore>(x_->display(), x_->screen())),
      replyWindow_(x_->createWindow(x_->root(), {-1, -1, 0, 0}, NoEventMask, true)),
      foreign_(std::make_unique<ForeignWindows>(*x_, replyWindow_)) {}

X11WindowSystem::~X11WindowSystem() {
  if (x_->lost()) {
    // Nothing can be freed on a dead connection; the process is ending.
    for (auto& [id, box] : boxes_) (void)box.release();
    // release() gives up the pointer without deleting, so no destructor gets to make an X call.
    for (auto& [id, frame] : frames_) (void)frame.release();
    (void)fonts_.release();
    return;
  }
  // Boxes and frames were built on *fonts_ and *x_, so they go before either.
  boxes_.clear();
  frames_.clear();
  fonts_.reset();
  x_->destroyWindow(replyWindow_);
  x_->flush();
}

NativeHandle X11WindowSystem::createFrame(const FrameState& state) {
  auto frame = std::make_unique<FrameWindow>(*x_, *fonts_, extents_, x_->windowManagerRunning());
  frame->apply(state);
  // Read the id before the move below empties frame.
  const NativeHandle handle = frame->xid();
  frames_.emplace(handle, std::move(frame));
  x_->flush();
  return handle;
}

// Returns the rectangle asked for, not what a window manager makes of it; that comes later through
// onFrameConfigured.
Rect X11WindowSystem::updateFrame(NativeHandle handle, const FrameState& state) {
  auto it = frames_.find(handle);
  if (it == frames_.end()) return state.outer;
  it->second->apply(state);
  x_->flush();
  return state.outer;
}

void X11WindowSystem::destroyFrame(NativeHandle handle) {
  frames_.erase(handle);
  configured_.erase(handle);
  exposed_.erase(handle);
  x_->flush();
}

// For a handle without a frame the size is estimated from the cached extents. An outer size of 400
// by 300 with extents of 1 left, 1 right, 24 top, 1 bottom and an own border gives 396 by 273.
Size X11WindowSystem::frameClientSize(NativeHandle handle, const Rect& outer, std::uint32_t style) {
  if (auto it = frames_.find(handle); it != frames_.end())
    return it->second->clientSize(outer, style);
  const auto& cached = HasTitleBar(style) ? extents_.decorated : extents_.undecorated;
  // With nothing cached yet the manager's decoration counts as zero.
  const FrameExtents e = cached.value_or(FrameExtents{});
  const int border = HasOwnBorder(style) ? 2 : 0;
  return {std::max(0, outer.width() - e.left - e.right - border),
          std::max(0, outer.height() - e.top - e.bottom - border)};
}

int X11WindowSystem::verticalScrollBarWidth() { return kScrollBarWidth; }

void X11WindowSystem::updateView(NativeHandle handle, const ViewState& state) {
  if (auto it = frames_.find(handle); it != frames_.end()) {
    it->second->setView(state);
    x_->flush();
  }
}

FontHandle X11WindowSystem::createFont(const FontSpec& wanted) { return fonts_->create(wanted); }
void X11WindowSystem::destroyFont(FontHandle font) { fonts_->destroy(font); }
TextMetrics X11WindowSystem::textMetrics(FontHandle font) { return fonts_->metrics(font); }

Size X11WindowSystem::textExtent(FontHandle font, std::u16string_view text) {
  return fonts_->extent(font, text);
}

void X11WindowSystem::paintView(NativeHandle handle, const ViewPaint& paint) {
  if (auto it = frames_.find(handle); it != frames_.end()) {
    it->second->paint(paint);
    // The paint answers the noted exposure, so finishBatch need not ask the client for another.
    exposed_.erase(handle);
    x_->flush();
    // The mark is for when the server has drawn it.
    if (PaintMarksWanted() && it->second->mapped()) {
      // A flush would only send the requests; the round trip proves they were handled, and its
      // cost is paid only when marks are wanted.
      x_->sync();
      MarkPaint();
    }
  }
}

void X11WindowSystem::presentWhileBusy() {
  // Only the exposures of frames that hold a paint are taken: putting the
  // back buffer up is all that handling them would do. Everything else waits
  // in the queue for the next waitEvents.
  auto match = [](const XEvent& e, void* self) {
    // Xlib calls this from inside XCheckIfEvent, where no X request may be made; frameOf is only a
    // map look-up.
    if (e.type != Expose) return false;
    FrameWindow* frame = static_cast<X11WindowSystem*>(self)->frameOf(e.xexpose.window);
    return frame != nullptr && frame->painted();
  };
  XEvent event;
  bool any = false;
  while (x_->takeEvent(event, match, this)) any = true;
  if (!any) return;
  // The events' contents were dropped, so each painted frame is put up, not just the exposed ones.
  for (auto& [handle, frame] : frames_)
    if (frame->painted()) frame->present();
  x_->flush();
}

std::uint64_t X11WindowSystem::openMessageBox(NativeHandle owner, std::u16string_view caption,
                                              std::u16string_view text, unsigned /*type*/) {
  FrameWindow* frame = nullptr;
  // An unmapped owner counts as none: the box then gets None, an empty rectangle and no topmost
  // flag.
  if (auto it = frames_.find(owner); it != frames_.end() && it->second->mapped())
    frame = it->second.get();
  // Ids only grow, and activeBox relies on that to find the newest box by walking backwards.
  const std::uint64_t id = nextBox_++;
  boxes_.emplace(id, std::make_unique<MessageBoxWindow>(
                         *x_, *fonts_, frame ? frame->xid() : None,
                         frame ? frame->state().outer : Rect{},
                         frame ? frame->state().topmost : false, caption, text,
                         x_->windowManagerRunning()));
  return id;
}

// Asking also cleans up: the first call that finds the box closed destroys it, and later calls end
// at the failed look-up.
bool X11WindowSystem::messageBoxOpen(std::uint64_t box) {
  auto it = boxes_.find(box);
  if (it == boxes_.end()) return false;
  if (it->second->open() && !x_->lost()) return true;
  // The owner must be read before erase destroys the box.
  const Window owner = it->second->owner();
  boxes_.erase(it);
  // Without a manager the keyboard goes back to the frame by hand.
  if (FrameWindow* frame = frameOf(owner); frame && frame->mapped() && !x_->windowManagerRunning())
    x_->focus(frame->xid());
  x_->flush();
  return false;
}

// The cut to 32 bits wraps after 4294967296 ms, about 49.7 days, so compare ticks by unsigned
// subtraction.
std::uint32_t X11WindowSystem::tickCount() { return static_cast<std::uint32_t>(MonotonicMs()); }

NativeHandle X11WindowSystem::findForeignWindow(std::u16string_view title) {
  std::set<Window> own{replyWindow_};
  for (auto& [handle, frame] : frames_) own.insert(frame->xid());
  for (auto& [id, box] : boxes_)
    if (box->xid() != None) own.insert(box->xid());
  // A display of many windows, or a forged client list, makes the look-up
  // long: its time counts against the bound of the answer's wait.
  hostDeadline_ = MonotonicMs() + kHostReplyTimeoutMs;
  host_ = foreign_->find(Utf16ToUtf8Escaped(title), own, hostDeadline_);
  return host_;
}

bool X11WindowSystem::sendForeignMessage(NativeHandle window, std::uint32_t message,
                                         std::uint64_t wparam, std::int64_t lparam) {
  if (window == 0 || x_->lost()) return false;
  // A message to the window just looked up gets what is left of that deadline: if the search took
  // 200 ms, the send has 200 ms less. Another window gets the full bound.
  const std::uint64_t deadline =
      window == host_ && hostDeadline_ != 0 ? hostDeadline_ : MonotonicMs() + kHostReplyTimeoutMs;
  // The deadline serves one send; a second message to the same window starts a new one.
  host_ = 0;
  hostDeadline_ = 0;
  return foreign_->send(static_cast<Window>(window), message, wparam, lparam, deadline);
}

FrameWindow* X11WindowSystem::frameOf(Window w) {
  auto it = frames_.find(w);
  return it == frames_.end() ? nullptr : it->second.get();
}

// A closed box stays in boxes_ until messageBoxOpen is asked about it, hence the check for open.
MessageBoxWindow* X11WindowSystem::boxOf(Window w) {
  for (auto& [id, box] : boxes_)
    if (box->open() && box->xid() == w) return box.get();
  return nullptr;
}

MessageBoxWindow* X11WindowSystem::activeBox() {
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
    if (it->second->open()) return it->second.get();
  return nullptr;
}

void X11WindowSystem::deliver(Window frame, const ScrollBarTracker::Notifications& notifications) {
  for (const auto& n : notifications)
    if (client_) client_->onVScroll(frame, n.code, n.pos);
}

// kNoDeadline must compare above real times, both for min here and for the test in
// fireScrollRepeats.
std::uint64_t X11WindowSystem::nextScrollDeadline() const {
  std::uint64_t next = kNoDeadline;
  for (const auto& [handle, frame] : frames_) next = std::min(next, frame->scrollDeadline());
  return next;
}

// True only when a notification came out, not merely when a deadline was due.
bool X11WindowSystem::fireScrollRepeats() {
  const std::uint64_t now = MonotonicMs();
  bool any = false;
  for (auto& [handle, frame] : frames_) {
    if (frame->scrollDeadline() <= now) {
      auto notifications = frame->scrollRepeat(now);
      any = any || !notifications.empty();
      deliver(frame->xid(), notifications);
    }
  }
  return any;
}

// Each set is swapped for an empty one before its loop, so handles added by a callback wait for
// the next batch. Configures go first so that the client knows the new size before it paints, and
// frames are looked up again because a callback may have destroyed one.
void X11WindowSystem::finishBatch() {
  for (NativeHandle handle : std::exchange(configured_, {})) {
    FrameWindow* frame = frameOf(handle);
    if (!frame) continue;
    if (auto outer = frame->configuredOuter(); outer && client_)
      client_->onFrameConfigured(handle, *outer);
  }
  for (NativeHandle handle : std::exchange(exposed_, {}))
    if (frameOf(handle) && client_) client_->onExpose(handle);
  x_->flush();
}

// Returns true after one batch or when the time is up, false once the connection is lost. A
// negative timeout waits without limit; zero still handles what is already queued, since the time
// is checked after draining.
bool X11WindowSystem::waitEvents(int timeoutMs) {
  // A send after this belongs to no look-up.
  host_ = 0;
  hostDeadline_ = 0;
  const std::uint64_t start = MonotonicMs();
  for (;;) {
    if (x_->lost()) return false;
    bool any = false;
    while (x_->pending() > 0) {
      XEvent event;
      x_->nextEvent(event);
      dispatch(event);
      any = true;
    }
    if (fireScrollRepeats()) any = true;
    if (any) {
      finishBatch();
      return !x_->lost();
    }
    if (x_->lost()) return false;

    long long waitMs = -1;
    if (timeoutMs >= 0) {
      const long long elapsed = static_cast<long long>(MonotonicMs() - start);
      if (elapsed >= timeoutMs) return true;
      waitMs = timeoutMs - elapsed;
    }
    if (const std::uint64_t deadline = nextScrollDeadline(); deadline != kNoDeadline) {
      // Signed arithmetic, because a deadline that has just passed would wrap to a huge unsigned
      // wait.
      const long long untilRepeat =
          std::max<long long>(0, static_cast<long long>(deadline) - static_cast<long long>(MonotonicMs()));
      // The nearer limit wins: with 380 ms of the timeout left and a repeat due in 50, wait 50,
      // then go round to fire it.
      waitMs = waitMs < 0 ? untilRepeat : std::min(waitMs, untilRepeat);
    }
    if (x_->waitReadable(static_cast<int>(waitMs)) == XConnection::WaitResult::Closed) return false;
  }
}

}  // namespace orvela::platform::x11
