// How a font request of the framework becomes a fontconfig pattern, and how a
// matched face's measurements become the text metrics the framework sees.
// Pure (fontconfig's weight table aside): no display is needed.
#pragma once
#include <string>

#include "platform/window_system.h"

namespace orvela::platform::x11 {

inline constexpr int kDefaultPixelSize = 12;

struct FontRequest {
  std::string family;  // UTF-8; empty asks fontconfig for its default family
  double pixelSize = kDefaultPixelSize;
  double fcWeight = 0;  // on fontconfig's scale
  bool italic = false;
};

// The numeric weight (1..1000, 0 = normal) on fontconfig's weight scale.
double FontconfigWeight(int weight);
// The pixel size for a height argument: its absolute value, 0 taking the default.
int FontPixelSize(int height);
FontRequest MakeFontRequest(const FontSpec& wanted);

// What a matched face reports, in pixels.
struct FaceMeasures {
  int ascent = 0;
  int descent = 0;
  int lineHeight = 0;  // the face's distance from one baseline to the next
  int pixelSize = 0;   // the em size that was asked for
  int averageAdvance = 0;
  int maxAdvance = 0;
};

// Height = ascent + descent; external leading = line height - height, never
// below 0; internal leading = height - em size, never below 0.
TextMetrics MetricsFromMeasures(const FaceMeasures& face);

}  // namespace orvela::platform::x11
