/*
 * Converts a framework font specification into the values a fontconfig pattern takes, and a face's
 * measurements into text metrics, keeping no state between calls.
 */
#include "platform/x11/font_request.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>

#include "platform/text_codec.h"

namespace orvela::platform::x11 {

double FontconfigWeight(int weight) {
  // Weights are OpenType's usWeightClass; 0 means "normal".
  const int openType = weight == 0 ? 400 : std::clamp(weight, 1, 1000);
  return FcWeightFromOpenTypeDouble(openType);
}

int FontPixelSize(int height) {
  // Sign carries no meaning here: 16 and -16 both give 16, and -40000 gives 32767.
  if (height == 0) return kDefaultPixelSize;
  // The absolute value of INT_MIN does not exist; no face is that tall anyway.
  return height < -0x7FFF || height > 0x7FFF ? 0x7FFF : std::abs(height);
}

FontRequest MakeFontRequest(const FontSpec& wanted) {
  FontRequest request;
  request.family = Utf16ToUtf8Escaped(wanted.face);
  request.pixelSize = FontPixelSize(wanted.height);
  request.fcWeight = FontconfigWeight(wanted.weight);
  request.italic = wanted.italic;
  return request;
}

TextMetrics MetricsFromMeasures(const FaceMeasures& face) {
  TextMetrics m;
  m.ascent = face.ascent;
  m.descent = face.descent;
  // With ascent 12, descent 4, line height 18 and em size 13, the height is 16, the external
  // leading 2 and the internal leading 3.
  m.height = face.ascent + face.descent;
  m.externalLeading = std::max(0, face.lineHeight - m.height);
  m.internalLeading = std::max(0, m.height - face.pixelSize);
  m.aveCharWidth = face.averageAdvance;
  m.maxCharWidth = face.maxAdvance;
  return m;
}

}  // namespace orvela::platform::x11
