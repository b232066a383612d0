/*
 * Computes the bar's geometry from its rectangle and range, and turns pointer events into scroll
 * notifications. The layout functions keep no state. The tracker remembers the part taken by
 * press() and receives a layout with each event, so the bar may change while a button is held.
 * That part decides whether motion() drags or tick() repeats, until release() or cancel() clears
 * it.
 */
#include "platform/x11/scroll_bar_model.h"

#include <algorithm>

namespace orvela::platform::x11 {
namespace {

bool Inside(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Room the thumb can travel in.
int TravelOf(const ScrollBarLayout& l) { return l.trough.height() - l.thumb.height(); }

}  // namespace

ScrollBarLayout LayoutScrollBar(const Rect& bar, int min, int max, int pos) {
  ScrollBarLayout l;
  l.bar = bar;
  l.min = min;
  l.max = max;
  // Arrows are square until the bar is shorter than two of them; then they share its height and
  // the trough vanishes.
  const int arrow = std::max(0, std::min(bar.width(), bar.height() / 2));
  l.upArrow = {bar.left, bar.top, bar.right, bar.top + arrow};
  l.downArrow = {bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  l.trough = {bar.left, l.upArrow.bottom, bar.right, l.downArrow.top};
  const int thumbLength = std::min(bar.width(), l.trough.height());
  // A thumb of zero height marks a bar that cannot scroll, and HitTest relies on it. Returning
  // here also keeps the division below from a zero range.
  if (max <= min || thumbLength < 6) {
    l.thumb = {bar.left, l.trough.top, bar.right, l.trough.top};
    return l;
  }
  // Wide arithmetic, since the range and the product can exceed int. A 16 by 200 bar has a trough
  // of 168 and a travel of 152, so position 50 of 0 to 100 puts the thumb 76 below the trough's
  // top.
  const long long travel = l.trough.height() - thumbLength;
  const long long offset = std::clamp(pos, min, max) - static_cast<long long>(min);
  const int top = l.trough.top + static_cast<int>(offset * travel / (static_cast<long long>(max) - min));
  l.thumb = {bar.left, top, bar.right, top + thumbLength};
  return l;
}

ScrollBarLayout WithThumbAt(const ScrollBarLayout& layout, int thumbTop) {
  ScrollBarLayout l = layout;
  const int length = l.thumb.height();
  const int top = std::clamp(thumbTop, l.trough.top, l.trough.bottom - length);
  l.thumb.top = top;
  l.thumb.bottom = top + length;
  return l;
}

int PositionForThumbTop(const ScrollBarLayout& layout, int thumbTop) {
  const int travel = TravelOf(layout);
  if (travel <= 0 || layout.max <= layout.min) return layout.min;
  const long long offset = std::clamp(thumbTop - layout.trough.top, 0, travel);
  const long long span = static_cast<long long>(layout.max) - layout.min;
  // Adding half the travel rounds to the nearest position: with a travel of 152 and a range of 0
  // to 100, an offset of 77 gives 51 rather than 50.
  return layout.min + static_cast<int>((offset * span + travel / 2) / travel);
}

ScrollPart HitTest(const ScrollBarLayout& l, int x, int y) {
  if (!Inside(l.bar, x, y)) return ScrollPart::Outside;
  if (Inside(l.upArrow, x, y)) return ScrollPart::UpArrow;
  if (Inside(l.downArrow, x, y)) return ScrollPart::DownArrow;
  if (l.thumb.height() == 0) return ScrollPart::Outside;  // no range: the trough does nothing
  if (y < l.thumb.top) return ScrollPart::PageUpArea;
  if (y >= l.thumb.bottom) return ScrollPart::PageDownArea;
  return ScrollPart::Thumb;
}

int ScrollBarTracker::codeFor(ScrollPart part) {
  switch (part) {
    case ScrollPart::UpArrow: return kSbLineUp;
    case ScrollPart::DownArrow: return kSbLineDown;
    case ScrollPart::PageUpArea: return kSbPageUp;
    case ScrollPart::PageDownArea: return kSbPageDown;
    default: return kSbEndScroll;
  }
}

ScrollBarTracker::Notifications ScrollBarTracker::press(const ScrollBarLayout& layout, int x,
                                                        int y, std::uint64_t now) {
  part_ = HitTest(layout, x, y);
  pointerX_ = x;
  pointerY_ = y;
  if (part_ == ScrollPart::Outside) return {};
  if (part_ == ScrollPart::Thumb) {
    grabOffset_ = y - layout.thumb.top;
    thumbTop_ = layout.thumb.top;
    // Taken from the thumb's pixel place, not the program's exact position, so that motion()
    // reports only real movement.
    trackPos_ = PositionForThumbTop(layout, thumbTop_);
    return {};
  }
  nextRepeat_ = now + kFirstRepeatMs;
  return {{codeFor(part_), 0}};
}

ScrollBarTracker::Notifications ScrollBarTracker::motion(const ScrollBarLayout& layout, int x,
                                                         int y) {
  pointerX_ = x;
  pointerY_ = y;
  if (part_ != ScrollPart::Thumb) return {};
  // Only y counts, so a drag goes on when the pointer strays sideways off the bar.
  thumbTop_ = WithThumbAt(layout, y - grabOffset_).thumb.top;
  const int pos = PositionForThumbTop(layout, thumbTop_);
  if (pos == trackPos_) return {};
  trackPos_ = pos;
  return {{kSbThumbTrack, pos}};
}

ScrollBarTracker::Notifications ScrollBarTracker::release(const ScrollBarLayout& layout, int x,
                                                          int y) {
  if (part_ == ScrollPart::Outside) return {};
  Notifications out;
  if (part_ == ScrollPart::Thumb) {
    // Runs while part_ is still Thumb, so that the final position includes the place of release.
    out = motion(layout, x, y);
    out.push_back({kSbThumbPosition, trackPos_});
  }
  out.push_back({kSbEndScroll, 0});
  part_ = ScrollPart::Outside;
  return out;
}

ScrollBarTracker::Notifications ScrollBarTracker::tick(const ScrollBarLayout& layout,
                                                       std::uint64_t now) {
  if (part_ == ScrollPart::Outside || part_ == ScrollPart::Thumb || now < nextRepeat_) return {};
  // Counted from now, so late repeats are not made up: one due at 400 but ticked at 600 is sent
  // once, and the next falls due at 650. It advances even when the pointer has left the part, and
  // repeating resumes if the pointer returns.
  nextRepeat_ = now + kRepeatMs;
  // A trough repeats until the thumb reaches the pointer; an arrow while the
  // pointer stays on it.
  if (HitTest(layout, pointerX_, pointerY_) != part_) return {};
  return {{codeFor(part_), 0}};
}

std::uint64_t ScrollBarTracker::nextDeadline() const {
  if (part_ == ScrollPart::Outside || part_ == ScrollPart::Thumb) return kNoDeadline;
  return nextRepeat_;
}

std::optional<int> ScrollBarTracker::draggedThumbTop() const {
  if (part_ != ScrollPart::Thumb) return std::nullopt;
  return thumbTop_;
}

}  // namespace orvela::platform::x11
