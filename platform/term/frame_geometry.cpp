/*
 * Pure cell arithmetic: a wanted rectangle is fitted to the screen, and the style's insets are
 * taken off a rectangle for its client area.
 */
#include "platform/term/frame_geometry.h"

#include <algorithm>

namespace orvela::platform::term {

bool HasTitleBar(std::uint32_t style) { return (style & kStyleCaption) == kStyleCaption; }

Insets FrameInsets(std::uint32_t style) {
  if (HasTitleBar(style) || (style & kStyleBorder) != 0) return {1, 1, 1, 1};
  return {};
}

Rect PlaceFrame(const Rect& wanted, int screenColumns, int screenRows) {
  // 64-bit: a rectangle from the settings may span more than an int holds.
  auto extent = [](int from, int to, int screen) {
    long long size = static_cast<long long>(to) - from;
    return static_cast<int>(std::clamp<long long>(size, 0, std::max(screen, 0)));
  };
  // The size is settled before the position: columns 70 to 100 on an 80-column screen keep width
  // 30 and move to left 50.
  int width = extent(wanted.left, wanted.right, screenColumns);
  int height = extent(wanted.top, wanted.bottom, screenRows);
  int left = std::clamp(wanted.left, 0, std::max(screenColumns - width, 0));
  int top = std::clamp(wanted.top, 0, std::max(screenRows - height, 0));
  return {left, top, left + width, top + height};
}

Rect ClientRect(const Rect& outer, std::uint32_t style) {
  Insets in = FrameInsets(style);
  int left = outer.left + in.left, top = outer.top + in.top;
  // A frame too narrow for its insets gets an empty client area, never a negative one.
  int right = std::max(left, outer.right - in.right);
  int bottom = std::max(top, outer.bottom - in.bottom);
  return {left, top, right, bottom};
}

}  // namespace orvela::platform::term
