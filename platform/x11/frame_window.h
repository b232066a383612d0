// One frame of the program on the X display: its decorations, title, class,
// protocols, stacking and geometry (as an outer rectangle, the window
// manager's frame included), and the view inside it with its scroll bar and
// the thin border the backend draws itself.
#pragma once
#include <memory>
#include <optional>

#include "platform/window_system.h"
#include "platform/x11/back_buffer.h"
#include "platform/x11/scroll_bar_model.h"
#include "platform/x11/x_connection.h"

namespace orvela::platform::x11 {

class FontStore;

// Frame extents the window manager gave, by decoration state; asked for once
// each, since every frame of one manager and theme gets the same.
struct ExtentsCache {
  std::optional<FrameExtents> decorated, undecorated;
};

bool HasTitleBar(std::uint32_t style);
bool HasOwnBorder(std::uint32_t style);  // a thin border and no title bar

class FrameWindow {
 public:
  static constexpr long kEventMask = ExposureMask | KeyPressMask | ButtonPressMask |
                                     ButtonReleaseMask | PointerMotionMask |
                                     StructureNotifyMask | PropertyChangeMask | FocusChangeMask;

  FrameWindow(XConnection& x, FontStore& fonts, ExtentsCache& extents, bool managed);
  ~FrameWindow();
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  Window xid() const { return window_; }
  const FrameState& state() const { return state_; }
  bool mapped() const { return mapped_; }

  // Realises a new state (the first call realises all of it).
  void apply(const FrameState& state);
  // The client size of a frame of this window's kind with the given outer
  // rectangle and style (the view and its scroll bar share it).
  Size clientSize(const Rect& outer, std::uint32_t style);

  void setView(const ViewState& view);
  void paint(const ViewPaint& paint);
  void present(const Rect& area = {}) { buffer_.present(area); }
  bool painted() const { return buffer_.drawn(); }

  // Pointer input over the window; returns what the scroll bar sends.
  ScrollBarTracker::Notifications buttonPress(int x, int y, std::uint64_t now);
  ScrollBarTracker::Notifications buttonRelease(int x, int y);
  ScrollBarTracker::Notifications pointerMotion(int x, int y);
  ScrollBarTracker::Notifications scrollRepeat(std::uint64_t now);
  std::uint64_t scrollDeadline() const { return tracker_.nextDeadline(); }
  bool scrollBarShown() const;

  // Events of the window about itself.
  void onMapped();
  void onUnmapped() { mapped_ = false; }
  // Another client destroyed the window: there is nothing left to destroy.
  void onDestroyed() { destroyed_ = true; }
  // The window's size on the server; true when the contents must be painted again.
  bool onResized(int width, int height);
  // _NET_FRAME_EXTENTS changed: the outer rectangle is placed again.
  void onExtentsChanged();
  // The outer rectangle the server now has, when it differs from the one the
  // program asked for (the user or the window manager moved the frame).
  std::optional<Rect> configuredOuter();

 private:
  void applyDecorations(bool titleBar);
  void applyTitle();
  void applyStacking(bool wasTopmost);
  void applyGeometry();
  FrameExtents extents() const;
  FrameExtents requestExtents();
  Rect innerRect(const Rect& outer) const;  // the X window for an outer rectangle
  Rect viewRect() const;                    // inside the window, border excluded
  Rect textRect() const;                    // the view without its scroll bar
  ScrollBarLayout barLayout() const;
  void drawChrome();  // border and scroll bar

  XConnection& x_;
  FontStore& fonts_;
  ExtentsCache& extentsCache_;
  const bool managed_;  // a window manager is running
  Window window_ = None;
  BackBuffer buffer_;
  FrameState state_;
  ViewState view_;
  bool realised_ = false;
  bool mapped_ = false;
  bool destroyed_ = false;
  bool titleBar_ = false;
  std::optional<FrameExtents> extents_;  // as the manager reported them for this window
  ScrollBarTracker tracker_;
};

}  // namespace orvela::platform::x11
