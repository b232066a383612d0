#include "platform/x11/font_request.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace orvela::platform::x11 {
namespace {

TEST(FontRequest, WeightsMapOntoFontconfigsScaleWithZeroAsNormal) {
  EXPECT_DOUBLE_EQ(FontconfigWeight(0), FC_WEIGHT_REGULAR);
  EXPECT_DOUBLE_EQ(FontconfigWeight(0), FontconfigWeight(400));
  EXPECT_DOUBLE_EQ(FontconfigWeight(100), FC_WEIGHT_THIN);
  EXPECT_DOUBLE_EQ(FontconfigWeight(500), FC_WEIGHT_MEDIUM);
  EXPECT_DOUBLE_EQ(FontconfigWeight(700), FC_WEIGHT_BOLD);
  EXPECT_DOUBLE_EQ(FontconfigWeight(900), FC_WEIGHT_BLACK);
  // Between the named weights the scale is interpolated, and it keeps the order.
  EXPECT_GT(FontconfigWeight(450), FontconfigWeight(400));
  EXPECT_LT(FontconfigWeight(450), FontconfigWeight(500));
  // Out of range values are held at the ends rather than passed through.
  EXPECT_DOUBLE_EQ(FontconfigWeight(5000), FontconfigWeight(1000));
  EXPECT_DOUBLE_EQ(FontconfigWeight(-3), FontconfigWeight(1));
}

TEST(FontRequest, PixelSizeIsTheAbsoluteHeightWithTwelveForZero) {
  EXPECT_EQ(FontPixelSize(0), 12);
  EXPECT_EQ(FontPixelSize(-12), 12);
  EXPECT_EQ(FontPixelSize(-20), 20);
  EXPECT_EQ(FontPixelSize(15), 15);
  EXPECT_EQ(FontPixelSize(-2147483647 - 1), 0x7FFF);
}

TEST(FontRequest, SpecBecomesAPatternRequest) {
  FontSpec wanted;
  wanted.face = u"Courier New";
  wanted.height = -14;
  wanted.weight = 0;
  wanted.italic = true;
  const FontRequest r = MakeFontRequest(wanted);
  EXPECT_EQ(r.family, "Courier New");
  EXPECT_DOUBLE_EQ(r.pixelSize, 14);
  EXPECT_DOUBLE_EQ(r.fcWeight, FC_WEIGHT_REGULAR);
  EXPECT_TRUE(r.italic);
  wanted.face = u"Z\u00FCrich";
  EXPECT_EQ(MakeFontRequest(wanted).family, "Z\xC3\xBCrich");
}

TEST(FontRequest, HeightIsAscentPlusDescentAndLeadingNeverNegative) {
  struct Case {
    FaceMeasures face;
    int height, externalLeading, internalLeading;
  };
  const Case cases[] = {
      {{11, 3, 16, 12, 7, 7}, 14, 2, 2},  // a line gap above the glyphs
      {{11, 3, 14, 12, 7, 7}, 14, 0, 2},  // none
      {{11, 3, 13, 14, 7, 7}, 14, 0, 0},  // line height below the glyph height
      {{9, 2, 11, 12, 6, 6}, 11, 0, 0},   // glyphs smaller than the em
  };
  for (const auto& c : cases) {
    const TextMetrics m = MetricsFromMeasures(c.face);
    EXPECT_EQ(m.height, c.height);
    EXPECT_EQ(m.ascent, c.face.ascent);
    EXPECT_EQ(m.descent, c.face.descent);
    EXPECT_EQ(m.externalLeading, c.externalLeading);
    EXPECT_EQ(m.internalLeading, c.internalLeading);
    EXPECT_EQ(m.aveCharWidth, c.face.averageAdvance);
  }
}

}  // namespace
}  // namespace orvela::platform::x11
