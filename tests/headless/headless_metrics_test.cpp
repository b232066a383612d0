/*
 * Checks the sizes the headless window system works out by rule: font metrics from a requested
 * height, text extents built on those metrics, and the client area left inside a frame's outer
 * rectangle. Two parameterized suites run tables of numbers through HeadlessTextMetrics and
 * frameClientSize, while the plain tests go through font handles and the scroll bar width.
 */
#include "platform/headless/headless_metrics.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_window_system.h"

namespace orvela::platform {
namespace {

struct FontCase {
  int requested;
  int height, ascent, descent, externalLeading, charWidth;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << "height " << c.requested; }

class FontMetricTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontMetricTest, FollowsTheRule) {
  const FontCase& c = GetParam();
  TextMetrics m = HeadlessTextMetrics(c.requested);
  EXPECT_EQ(m.height, c.height);
  EXPECT_EQ(m.ascent, c.ascent);
  EXPECT_EQ(m.descent, c.descent);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  EXPECT_EQ(m.internalLeading, 0);
  EXPECT_EQ(m.externalLeading, c.externalLeading);
  EXPECT_EQ(m.aveCharWidth, c.charWidth);
  EXPECT_EQ(m.maxCharWidth, c.charWidth);
}

// The rows pin down the rounding: ascent is four fifths of the height to the nearest unit, descent
// is the rest, external leading is a sixth rounded down but at least 1, and the width is half
// rounded up. Height 7 gives 5.6 -> 6, then 1, 1 and 3.5 -> 4. A request of 0 means 12, a negative
// one counts by its size, and the smallest int, which has no positive counterpart, ends at 32767.
INSTANTIATE_TEST_SUITE_P(Heights, FontMetricTest,
                         ::testing::Values(FontCase{0, 12, 10, 2, 2, 6}, FontCase{10, 10, 8, 2, 1, 5},
                                           FontCase{-10, 10, 8, 2, 1, 5}, FontCase{12, 12, 10, 2, 2, 6},
                                           FontCase{-16, 16, 13, 3, 2, 8}, FontCase{1, 1, 1, 0, 1, 1},
                                           FontCase{5, 5, 4, 1, 1, 3}, FontCase{7, 7, 6, 1, 1, 4},
                                           FontCase{36, 36, 29, 7, 6, 18},
                                           FontCase{-2147483647 - 1, 32767, 26214, 6553, 5461, 16384}));

TEST(HeadlessFonts, DefaultFontAndCreatedFontsMeasureByTheirHeight) {
  HeadlessWindowSystem ws;
  // Handle 0 is the default font, 10 high, and not the 12 that a created font with its height left
  // unset gets below.
  EXPECT_EQ(ws.textMetrics(0).height, 10);
  EXPECT_EQ(ws.textMetrics(0).externalLeading, 1);
  FontSpec wanted;
  wanted.face = u"Courier New";
  wanted.height = -16;
  wanted.weight = 700;
  FontHandle font = ws.createFont(wanted);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(ws.font(font)->face, u"Courier New");
  EXPECT_EQ(ws.textMetrics(font).height, 16);
  // Height 16 makes each UTF-16 unit 8 wide, so three take 24; an empty text still has the height
  // of a line.
  EXPECT_EQ(ws.textExtent(font, u"abc"), (Size{24, 16}));
  EXPECT_EQ(ws.textExtent(font, u""), (Size{0, 16}));
  EXPECT_EQ(ws.textExtent(font, u"\U0001F600"), (Size{16, 16}));  // two UTF-16 units
  EXPECT_EQ(ws.textExtent(0, u"abcd"), (Size{20, 10}));
  FontSpec unset;
  EXPECT_EQ(ws.textMetrics(ws.createFont(unset)).height, 12);
  ws.destroyFont(font);
  EXPECT_EQ(ws.font(font), nullptr);
}

struct ClientCase {
  std::uint32_t style;
  Rect outer;
  Size client;
};

void PrintTo(const ClientCase& c, std::ostream* os) {
  *os << std::hex << c.style << std::dec << " " << c.outer.width() << "x" << c.outer.height();
}

class ClientSizeTest : public ::testing::TestWithParam<ClientCase> {};

TEST_P(ClientSizeTest, TakesTheDecorations) {
  HeadlessWindowSystem ws;
  EXPECT_EQ(ws.frameClientSize(0, GetParam().outer, GetParam().style), GetParam().client);
}

// A border takes 2 from width and height. A caption needs both bits of 0x00C00000 and takes 20
// more from the height: 320 - 2 - 20 = 298.
INSTANTIATE_TEST_SUITE_P(
    Styles, ClientSizeTest,
    ::testing::Values(ClientCase{0x00C00000, {0, 0, 240, 320}, {238, 298}},   // caption
                      ClientCase{0x10CF0000, {10, 20, 250, 340}, {238, 298}}, // caption among other bits
                      ClientCase{0x00880000, {0, 0, 240, 320}, {238, 318}},   // thin border alone
                      ClientCase{0x00800000, {0, 0, 240, 320}, {238, 318}},
                      ClientCase{0x00400000, {0, 0, 240, 320}, {240, 320}},   // dialog frame alone: none
                      ClientCase{0x00000000, {0, 0, 240, 320}, {240, 320}},
                      ClientCase{0x80000000, {5, 5, 5, 5}, {0, 0}},
                      ClientCase{0x00C00000, {0, 0, 1, 10}, {0, 0}},           // never below 0
                      ClientCase{0x00800000, {0, 0, 2, 2}, {0, 0}}));

TEST(HeadlessFrames, ScrollBarWidthIsSixteen) {
  HeadlessWindowSystem ws;
  EXPECT_EQ(ws.verticalScrollBarWidth(), 16);
}

}  // namespace
}  // namespace orvela::platform
