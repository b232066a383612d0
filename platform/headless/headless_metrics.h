// The headless desktop's deterministic measures: font metrics and frame
// decorations. Chosen so that every term of the view's row-height rule
// (height plus external leading) is nonzero and easy to compute by hand.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/window_system.h"

namespace orvela::platform {

// Fonts: h is the absolute value of the requested height, 0 means 12, and
// values above kMaxHeadlessFontHeight are taken as that. Then
//   height = h, ascent = h - h/5, descent = h/5, internal leading 0,
//   external leading = max(1, h/6), every UTF-16 unit (h+1)/2 wide
//   (average and maximum character width alike).
// Face, width, weight and the other requests do not change the measures.
// The default font of a fresh device context (handle 0) measures as height 10.
inline constexpr int kHeadlessDefaultFontHeight = 10;
inline constexpr int kHeadlessUnsetFontHeight = 12;
inline constexpr int kMaxHeadlessFontHeight = 32767;
TextMetrics HeadlessTextMetrics(int requestedHeight);
Size HeadlessTextExtent(int requestedHeight, std::u16string_view text);

// Frames: a style with both caption bits (0x00C00000) has a 20-pixel title
// bar and a 1-pixel border on every side; the thin border bit (0x00800000)
// without the other caption bit gives the 1-pixel border alone; any other
// style has no decoration. A menu takes no room. Sizes never go below 0.
inline constexpr int kHeadlessTitleBarHeight = 20;
inline constexpr int kHeadlessBorderWidth = 1;
inline constexpr int kHeadlessScrollBarWidth = 16;
Size HeadlessClientSize(const Rect& outer, std::uint32_t style);

}  // namespace orvela::platform
