/*
 * Computes font measures and client sizes by integer arithmetic alone, so equal requests give
 * equal results on every machine.
 */
#include "platform/headless/headless_metrics.h"

#include <algorithm>
#include <cstdlib>

namespace orvela::platform {

namespace {

int EffectiveHeight(int requestedHeight) {
  if (requestedHeight == 0) return kHeadlessUnsetFontHeight;
  // Widened before taking the absolute value, since the magnitude of the smallest int does not fit
  // in an int.
  long long magnitude = std::llabs(static_cast<long long>(requestedHeight));
  return static_cast<int>(std::min<long long>(magnitude, kMaxHeadlessFontHeight));
}

}  // namespace

TextMetrics HeadlessTextMetrics(int requestedHeight) {
  int h = EffectiveHeight(requestedHeight);
  TextMetrics metrics;
  metrics.height = h;
  // Subtracting the rounded descent keeps ascent plus descent equal to height: for 13, descent is
  // 2, ascent 11, external leading 2 and character width 7.
  metrics.ascent = h - h / 5;
  metrics.descent = h / 5;
  metrics.internalLeading = 0;
  metrics.externalLeading = std::max(1, h / 6);
  metrics.aveCharWidth = (h + 1) / 2;
  metrics.maxCharWidth = (h + 1) / 2;
  return metrics;
}

Size HeadlessTextExtent(int requestedHeight, std::u16string_view text) {
  TextMetrics metrics = HeadlessTextMetrics(requestedHeight);
  long long width = static_cast<long long>(text.size()) * metrics.aveCharWidth;
  return {static_cast<int>(std::min<long long>(width, 0x7FFFFFFF)), metrics.height};
}

Size HeadlessClientSize(const Rect& outer, std::uint32_t style) {
  int horizontal = 0, vertical = 0;
  // Both bits must be compared, because the border bit alone also gives a nonzero result. A 200 by
  // 100 captioned frame leaves 198 by 78.
  if ((style & kStyleCaption) == kStyleCaption) {
    horizontal = 2 * kHeadlessBorderWidth;
    vertical = kHeadlessTitleBarHeight + 2 * kHeadlessBorderWidth;
  } else if (style & kStyleBorder) {
    horizontal = vertical = 2 * kHeadlessBorderWidth;
  }
  auto shrink = [](int size, int by) {
    return static_cast<int>(std::max<long long>(0, static_cast<long long>(size) - by));
  };
  return {shrink(outer.width(), horizontal), shrink(outer.height(), vertical)};
}

}  // namespace orvela::platform
