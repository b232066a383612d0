// The vertical scroll bar drawn beside the view: where its parts lie, and
// what the pointer does on them. Pure: the bar is laid out and driven by
// numbers, so its behaviour is tested without a display.
//
// Parts from top to bottom: the up arrow, the trough above the thumb, the
// thumb, the trough below it, the down arrow. An arrow or trough held down
// repeats its notification (after kFirstRepeatMs, then every kRepeatMs) while
// the pointer stays on that part; the thumb dragged sends SB_THUMBTRACK with
// the position it stands for, and SB_THUMBPOSITION when released. Every press
// ends with SB_ENDSCROLL on release.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform::x11 {

inline constexpr int kScrollBarWidth = 16;
inline constexpr std::uint64_t kFirstRepeatMs = 400;
inline constexpr std::uint64_t kRepeatMs = 50;
// A deadline that never falls due. Deadlines are plain numbers rather than
// optional ones: an optimised comparison may look at a disengaged optional's
// value before its flag, which is harmless but makes valgrind report a jump
// on an uninitialised value.
inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;

struct ScrollBarLayout {
  Rect bar;  // the whole bar, in the coordinates of the window that holds it
  Rect upArrow, downArrow;
  Rect trough;          // between the arrows
  Rect thumb;           // empty when the bar has no room or no range for it
  int min = 0, max = 0;  // the range the thumb stands for
};

ScrollBarLayout LayoutScrollBar(const Rect& bar, int min, int max, int pos);
// The layout with the thumb's top edge at thumbTop (clamped into the trough).
ScrollBarLayout WithThumbAt(const ScrollBarLayout& layout, int thumbTop);
// The scroll position that a thumb whose top edge is at thumbTop stands for.
int PositionForThumbTop(const ScrollBarLayout& layout, int thumbTop);

enum class ScrollPart { Outside, UpArrow, PageUpArea, Thumb, PageDownArea, DownArrow };
ScrollPart HitTest(const ScrollBarLayout& layout, int x, int y);

struct ScrollNotification {
  int code = 0;
  int pos = 0;
  bool operator==(const ScrollNotification&) const = default;
};

class ScrollBarTracker {
 public:
  using Notifications = std::vector<ScrollNotification>;
  // Times are milliseconds of a monotonic clock.
  Notifications press(const ScrollBarLayout& layout, int x, int y, std::uint64_t now);
  Notifications motion(const ScrollBarLayout& layout, int x, int y);
  Notifications release(const ScrollBarLayout& layout, int x, int y);
  // Repeats of a held arrow or trough that fell due by now.
  Notifications tick(const ScrollBarLayout& layout, std::uint64_t now);
  // When tick next has something to send; kNoDeadline while nothing repeats.
  std::uint64_t nextDeadline() const;

  bool active() const { return part_ != ScrollPart::Outside; }
  // While the thumb is dragged: the top edge at which to draw it.
  std::optional<int> draggedThumbTop() const;
  void cancel() { part_ = ScrollPart::Outside; }

 private:
  static int codeFor(ScrollPart part);

  ScrollPart part_ = ScrollPart::Outside;
  int pointerX_ = 0, pointerY_ = 0;
  int grabOffset_ = 0;  // pointer y minus thumb top at the press
  int thumbTop_ = 0;
  int trackPos_ = 0;
  std::uint64_t nextRepeat_ = 0;
};

}  // namespace orvela::platform::x11
