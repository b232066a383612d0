/*
 * Runs one top-level window: its properties, its geometry and the buffer in which text, border and
 * scroll bar are drawn before being presented. State flows in through apply, which compares it
 * with the previous state and sends the server what changed, and through setView and paint, which
 * change the content. The on... methods and configuredOuter take in what the server or manager
 * reports. Geometry is held as the outer rectangle; the window's own size follows by subtracting
 * the frame extents. Pointer input goes through tracker_, whose notifications are handed back to
 * the caller.
 */
#include "platform/x11/frame_window.h"

#include <algorithm>

#include <unistd.h>

#include "platform/text_codec.h"
#include "platform/x11/fonts.h"
#include "platform/x11/monotonic_clock.h"

namespace orvela::platform::x11 {
namespace {

constexpr int kExtentsWaitMs = 500;
constexpr long kMwmHintsDecorations = 1L << 1;
constexpr long kMwmDecorAll = 1;
constexpr long kNetWmStateRemove = 0, kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;

bool IsLatin1(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= 0xFF; });
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give an empty result, not a negative one: spans 0..10 and 20..30
  // yield left 20 and right 10, and right is then raised to 20.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

Rect Offset(const Rect& r, int dx, int dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

// All bits of kStyleCaption must be set; a style with just some of them has no title bar, but may
// still get the border drawn here.
bool HasTitleBar(std::uint32_t style) { return (style & kStyleCaption) == kStyleCaption; }
bool HasOwnBorder(std::uint32_t style) { return !HasTitleBar(style) && (style & kStyleBorder); }

// The window starts one pixel in size; the first apply gives it its title, decorations and place.
FrameWindow::FrameWindow(XConnection& x, FontStore& fonts, ExtentsCache& extents, bool managed)
    : x_(x),
      fonts_(fonts),
      extentsCache_(extents),
      managed_(managed),
      window_(x.createWindow(x.root(), {0, 0, 1, 1}, kEventMask)),
      buffer_(x.display(), x.screen(), window_) {
  x_.setClassHint(window_, "orvela", "Orvela");
  // Listing WM_DELETE_WINDOW makes a manager send a close message where it would otherwise cut the
  // program's connection.
  x_.setAtoms(window_, "WM_PROTOCOLS", {x_.atom("WM_DELETE_WINDOW"), x_.atom("_NET_WM_PING")});
  x_.setCardinals(window_, "_NET_WM_PID", {static_cast<long>(getpid())});
  x_.setInputHint(window_);
  x_.setAtoms(window_, "_NET_WM_WINDOW_TYPE", {x_.atom("_NET_WM_WINDOW_TYPE_NORMAL")});
}

FrameWindow::~FrameWindow() {
  if (!destroyed_) x_.destroyWindow(window_);
}

void FrameWindow::apply(const FrameState& state) {
  // The old state is kept for the comparisons, and state_ is replaced first because the helpers
  // below read it. Decorations come before geometry, since the extents they settle decide the
  // inner size. All of this precedes mapping, so a manager finds the properties in place when it
  // first sees the window.
  const FrameState old = state_;
  const bool first = !realised_;
  state_ = state;
  realised_ = true;
  if (first || HasTitleBar(old.style) != HasTitleBar(state.style))
    applyDecorations(HasTitleBar(state.style));
  if (first || old.title != state.title) applyTitle();
  if (first || old.topmost != state.topmost) applyStacking(old.topmost);
  if (first || old.outer != state.outer || HasTitleBar(old.style) != HasTitleBar(state.style))
    applyGeometry();
  if (state.visible && !mapped_) {
    x_.map(window_);
    mapped_ = true;
    // The state property set before mapping is the request to a manager that
    // reads it on map; the message is the request to one that already manages.
    if (state.topmost) applyStacking(false);
  } else if (!state.visible && mapped_) {
    x_.unmap(window_);
    mapped_ = false;
  }
  drawChrome();
  buffer_.present();
}

void FrameWindow::applyDecorations(bool titleBar) {
  titleBar_ = titleBar;
  x_.setTypedLongs(window_, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS",
                   {kMwmHintsDecorations, 0, titleBar ? kMwmDecorAll : 0, 0, 0});
  // Extents reported for the previous kind of decoration no longer hold. Until a new report comes,
  // extents() falls back to the cache, which is filled by one request per kind; without a manager
  // there is no frame and the extents are zero.
  extents_.reset();
  auto& cached = titleBar ? extentsCache_.decorated : extentsCache_.undecorated;
  if (!managed_) {
    cached = FrameExtents{};
  } else if (!cached) {
    cached = requestExtents();
  }
}

FrameExtents FrameWindow::requestExtents() {
  // Removing the old value first means that, if no answer comes, the read at the end finds nothing
  // and gives zero extents. The removal raises a PropertyNotify too, which the match skips by
  // asking for PropertyNewValue.
  x_.deleteProperty(window_, "_NET_FRAME_EXTENTS");
  x_.sendClientMessage(x_.root(), window_, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0},
                       SubstructureNotifyMask | SubstructureRedirectMask);
  struct Wanted {
    Window window;
    Atom property;
  } wanted{window_, x_.atom("_NET_FRAME_EXTENTS")};
  auto match = [](const XEvent& e, void* context) {
    auto* w = static_cast<Wanted*>(context);
    return e.type == PropertyNotify && e.xproperty.window == w->window &&
           e.xproperty.atom == w->property && e.xproperty.state == PropertyNewValue;
  };
  const std::uint64_t deadline = MonotonicMs() + kExtentsWaitMs;
  XEvent event;
  // A timeout or a closed connection just leaves the loop; onExtentsChanged can still correct the
  // result if the manager answers later.
  while (!x_.takeEvent(event, match, &wanted)) {
    const std::uint64_t now = MonotonicMs();
    if (now >= deadline || x_.waitReadable(static_cast<int>(deadline - now)) ==
                               XConnection::WaitResult::Closed)
      break;
  }
  return x_.frameExtents(window_).value_or(FrameExtents{});
}

void FrameWindow::applyTitle() {
  const std::string utf8 = Utf16ToUtf8Escaped(state_.title);
  x_.setUtf8(window_, "_NET_WM_NAME", utf8);
  if (IsLatin1(state_.title)) {
    // Latin-1 is the first 256 code points, so narrowing each unit to a byte is the whole
    // conversion.
    std::string latin1(state_.title.begin(), state_.title.end());
    x_.setLatin1(window_, "WM_NAME", latin1);
  } else {
    x_.setUtf8(window_, "WM_NAME", utf8);
  }
}

void FrameWindow::applyStacking(bool wasTopmost) {
  const Atom above = x_.atom("_NET_WM_STATE_ABOVE");
  // Before mapping, the property itself carries the wish. Once mapped, the property is the
  // manager's to change, and the wish goes as a message to the root window.
  if (!mapped_) {
    if (state_.topmost)
      x_.setAtoms(window_, "_NET_WM_STATE", {above});
    else
      x_.deleteProperty(window_, "_NET_WM_STATE");
    return;
  }
  // Nothing is sent if the window neither was nor is topmost; a topmost window may ask again.
  if (state_.topmost == wasTopmost && !state_.topmost) return;
  x_.sendClientMessage(x_.root(), window_, "_NET_WM_STATE",
                       {state_.topmost ? kNetWmStateAdd : kNetWmStateRemove,
                        static_cast<long>(above), 0, kSourceApplication, 0},
                       SubstructureNotifyMask | SubstructureRedirectMask);
  if (!managed_) {
    // Nobody acts on the message; the property says it all the same.
    if (state_.topmost)
      x_.setAtoms(window_, "_NET_WM_STATE", {above});
    else
      x_.deleteProperty(window_, "_NET_WM_STATE");
  }
}

FrameExtents FrameWindow::extents() const {
  // The window's own report outranks the cached value for its kind of decoration, and zero extents
  // stand in when neither exists.
  if (extents_) return *extents_;
  const auto& cached = titleBar_ ? extentsCache_.decorated : extentsCache_.undecorated;
  return cached.value_or(FrameExtents{});
}

Rect FrameWindow::innerRect(const Rect& outer) const {
  // An outer rectangle of 400 by 300 with extents of 4 left, 4 right, 24 top and 4 bottom gives a
  // window of 392 by 272. The size stays at 1 or more because X rejects a window of zero width or
  // height.
  const FrameExtents e = extents();
  // North-west gravity: the frame's outer top-left corner lands on (left, top).
  return {outer.left, outer.top, outer.left + std::max(1, outer.width() - e.left - e.right),
          outer.top + std::max(1, outer.height() - e.top - e.bottom)};
}

void FrameWindow::applyGeometry() {
  // Hints, window and buffer all take the same rectangle, so the drawing surface matches the size
  // asked for.
  const Rect inner = innerRect(state_.outer);
  x_.setNormalHints(window_, inner);
  x_.moveResize(window_, inner);
  buffer_.resize(inner.width(), inner.height());
}

Size FrameWindow::clientSize(const Rect& outer, std::uint32_t style) {
  FrameExtents e;
  // The style may differ from the one applied. If its title bar does, the window's own extents are
  // no guide and the cache for the other kind is used, or zero if that was never filled.
  if (HasTitleBar(style) == titleBar_) {
    e = extents();
  } else {
    const auto& cached = HasTitleBar(style) ? extentsCache_.decorated : extentsCache_.undecorated;
    e = cached.value_or(FrameExtents{});
  }
  // The border takes one pixel on each side, so an undecorated window 200 wide with zero extents
  // has a client width of 198. Unlike the inner rectangle, this size may fall to 0.
  const int border = HasOwnBorder(style) ? 2 : 0;
  return {std::max(0, outer.width() - e.left - e.right - border),
          std::max(0, outer.height() - e.top - e.bottom - border)};
}

Rect FrameWindow::viewRect() const {
  const int b = HasOwnBorder(state_.style) ? 1 : 0;
  // In buffer coordinates. The lower bound keeps right and bottom from passing left and top when
  // the buffer is smaller than the border.
  return {b, b, std::max(b, buffer_.width() - b), std::max(b, buffer_.height() - b)};
}

bool FrameWindow::scrollBarShown() const { return (view_.style & kStyleVScroll) != 0; }

Rect FrameWindow::textRect() const {
  Rect r = viewRect();
  if (scrollBarShown()) r.right = std::max(r.left, r.right - kScrollBarWidth);
  return r;
}

ScrollBarLayout FrameWindow::barLayout() const {
  const Rect view = viewRect();
  const Rect bar{std::max(view.left, view.right - kScrollBarWidth), view.top, view.right,
                 view.bottom};
  // Computed afresh from view_ and the buffer size on each call, so there is no stored layout to
  // keep in step with either.
  return LayoutScrollBar(bar, view_.scrollMin, view_.scrollMax, view_.scrollPos);
}

void FrameWindow::setView(const ViewState& view) {
  // Has to be read before view_ is replaced, because scrollBarShown looks at the new style
  // afterwards.
  const bool hadBar = scrollBarShown();
  view_ = view;
  // A drag or a held arrow must not outlive the bar it belongs to.
  if (!scrollBarShown()) tracker_.cancel();
  if (hadBar && !scrollBarShown()) {
    // The strip the bar leaves belongs to the view again; it is blank until repainted.
    const Rect view = viewRect();
    buffer_.fill({std::max(view.left, view.right - kScrollBarWidth), view.top, view.right,
                  view.bottom},
                 kWindowColour);
  }
  drawChrome();
  buffer_.present();
}

void FrameWindow::paint(const ViewPaint& paint) {
  const Rect text = textRect();
  buffer_.fill(text, kWindowColour);
  for (const TextRun& run : paint.runs) {
    // Runs are placed relative to the text area: with a one-pixel border, a clip of 0, 0, 50, 16
    // becomes 1, 1, 51, 17. Cutting it to the text area keeps a run off the border and the scroll
    // bar.
    const Rect clip = Intersect(Offset(run.clip, text.left, text.top), text);
    if (run.highlight) {
      // Highlighted text swaps the two colours: the clip is filled with the text colour and the
      // glyphs are drawn in the window colour.
      buffer_.fill(clip, kTextColour);
      buffer_.text(fonts_, run.font, text.left + run.x, text.top + run.y, run.text, clip, kWindowColour);
    } else {
      buffer_.text(fonts_, run.font, text.left + run.x, text.top + run.y, run.text, clip);
    }
  }
  drawChrome();
  buffer_.present();
}

void FrameWindow::drawChrome() {
  if (HasOwnBorder(state_.style))
    buffer_.outline({0, 0, buffer_.width(), buffer_.height()}, kTextColour);
  if (!scrollBarShown()) return;
  ScrollBarLayout l = barLayout();
  // During a drag the thumb follows the pointer, even if the program has not yet moved scrollPos
  // to match.
  if (auto dragged = tracker_.draggedThumbTop()) l = WithThumbAt(l, *dragged);
  buffer_.fill(l.trough, kTroughColour);
  buffer_.bevel(l.upArrow, false);
  buffer_.triangle(l.upArrow, true);
  buffer_.bevel(l.downArrow, false);
  buffer_.triangle(l.downArrow, false);
  buffer_.bevel(l.thumb, false);
}

ScrollBarTracker::Notifications FrameWindow::buttonPress(int x, int y, std::uint64_t now) {
  if (!scrollBarShown()) return {};
  return tracker_.press(barLayout(), x, y, now);
}

ScrollBarTracker::Notifications FrameWindow::buttonRelease(int x, int y) {
  // Asked before release, which may end the drag. The redraw afterwards takes the thumb away from
  // the pointer's position and back to the one in view_, if the drag is over.
  const bool dragging = tracker_.draggedThumbTop().has_value();
  auto out = tracker_.release(barLayout(), x, y);
  if (dragging) {
    drawChrome();
    buffer_.present();
  }
  return out;
}

ScrollBarTracker::Notifications FrameWindow::pointerMotion(int x, int y) {
  auto out = tracker_.motion(barLayout(), x, y);
  // Without a drag the thumb has not moved, so nothing is redrawn.
  if (tracker_.draggedThumbTop()) {
    drawChrome();
    buffer_.present();
  }
  return out;
}

ScrollBarTracker::Notifications FrameWindow::scrollRepeat(std::uint64_t now) {
  // There is no test for a visible bar here; setView cancels the tracker when the bar is hidden.
  return tracker_.tick(barLayout(), now);
}

void FrameWindow::onMapped() {
  // Focus waits for this point because X refuses the input focus to a window that is not viewable.
  mapped_ = true;
  // Without a manager nobody hands out the keyboard: the frame takes it.
  if (!managed_) x_.focus(window_);
}

bool FrameWindow::onResized(int width, int height) {
  // The echo of a resize made by applyGeometry finds the buffer already at that size and is
  // ignored. For a real change the border and bar are redrawn, but presenting is left to the
  // caller, told by the true result.
  if (width == buffer_.width() && height == buffer_.height()) return false;
  buffer_.resize(width, height);
  drawChrome();
  return true;
}

void FrameWindow::onExtentsChanged() {
  auto reported = x_.frameExtents(window_);
  if (!reported || (extents_ && *reported == *extents_)) return;
  // Taken before extents_ changes, so that it holds the value the current geometry was computed
  // with. If that guess was right, the window is left alone. If zero was assumed and 4 is reported
  // for left and right, an inner width of 400 shrinks to 392 and the frame keeps its outer width.
  const FrameExtents before = extents();
  extents_ = reported;
  (titleBar_ ? extentsCache_.decorated : extentsCache_.undecorated) = *reported;
  if (!(before == *reported)) applyGeometry();
}

std::optional<Rect> FrameWindow::configuredOuter() {
  auto actual = x_.rootGeometry(window_);
  if (!actual) return std::nullopt;
  const Rect expected = innerRect(state_.outer);
  if (*actual == expected) return std::nullopt;
  const FrameExtents e = extents();
  // The extents are added back to get from the window to its frame: 392 plus 4 on either side is
  // 400. That cannot recover an outer width of 0, which innerRect had raised to 1 and which would
  // come back as 9; hence the two corrections below.
  Rect outer{actual->left - e.left, actual->top - e.top, actual->right + e.right,
             actual->bottom + e.bottom};
  // A frame shrunk to nothing by the program stays as the program set it.
  if (actual->width() == expected.width() && state_.outer.width() < expected.width())
    outer.right = outer.left + state_.outer.width();
  if (actual->height() == expected.height() && state_.outer.height() < expected.height())
    outer.bottom = outer.top + state_.outer.height();
  // Recorded so that a later apply with this same rectangle sees no change and does not move the
  // window again.
  state_.outer = outer;
  return outer;
}

}  // namespace orvela::platform::x11
