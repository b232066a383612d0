// Painting: coalesced into one WM_PAINT once nothing else waits, drawn on a
// paint device context whose text runs reach the window system in one piece;
// fonts and their description.
#include <gtest/gtest.h>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

using Painting = FrameworkTest;

// Counts since the log was last cleared, so tests clear it to leave out the paint that follows
// Start.
int Paints() {
  int n = 0;
  for (const std::string& e : Rec().log) n += e == "paint";
  return n;
}

TEST_F(Painting, InvalidationsCoalesceIntoOnePaint) {
  ASSERT_TRUE(Start());
  Pump();
  EXPECT_EQ(Paints(), 1);  // the first update invalidated the view
  Rec().log.clear();
  View()->Invalidate();
  View()->Invalidate();
  View()->InvalidateRect(nullptr);
  Pump();
  EXPECT_EQ(Paints(), 1);
  // Painting used up the invalid state, so a further Pump with nothing new adds no paint.
  Pump();
  EXPECT_EQ(Paints(), 1);
}

TEST_F(Painting, HiddenFramesAreNotPaintedAndExposureRepaints) {
  ASSERT_TRUE(Start());
  Pump();
  Rec().log.clear();
  Frame()->ShowWindow(SW_HIDE);
  // The view is invalid but its frame is hidden, so Pump must neither paint it nor wait for it.
  View()->Invalidate();
  Pump();
  EXPECT_EQ(Paints(), 0);
  Frame()->ShowWindow(SW_SHOW);
  Pump();
  EXPECT_EQ(Paints(), 1);
  // The window system reports the exposure itself; the program has not called Invalidate.
  Client().onExpose(fake->lastFrame);
  Pump();
  EXPECT_EQ(Paints(), 2);
}

TEST_F(Painting, RunsAreClippedAndHandedOverWhenThePaintEnds) {
  // These switches must be set before Start, because the font is created in the view's
  // OnInitialUpdate, which runs inside it.
  Rec().createFont = true;
  Rec().rows = {CString(u"first"), CString(u""), CString(u"third row")};
  ASSERT_TRUE(Start());
  Pump();
  ASSERT_EQ(fake->frame().paints.size(), 1u);
  const ViewPaint& paint = fake->frame().paints.back();
  ASSERT_EQ(paint.runs.size(), 3u);
  // The font asked for -12: 12 high, external leading 2.
  const int rowHeight = 12 + 2;
  const std::u16string texts[] = {u"first", u"", u"third row"};
  for (int r = 0; r < 3; ++r) {
    const TextRun& run = paint.runs[r];
    EXPECT_EQ(run.x, 0);
    EXPECT_EQ(run.y, r * rowHeight);
    EXPECT_EQ(run.text, texts[r]);
    // The clip is as wide as the text at 8 per character and leaves out the leading. For "third
    // row" that is 9 * 8 = 72 wide, from y = 28 to 40. The empty row has a clip of no width but
    // still arrives as a run.
    EXPECT_EQ(run.clip, (Rect{0, r * rowHeight, static_cast<int>(texts[r].size()) * 8, r * rowHeight + 12}));
    EXPECT_EQ(run.font, View()->m_font.NativeHandle());
  }
}

// When the window system gives no font, the CFont stays without a handle, and selecting it must
// leave the default font in the context for both measuring and drawing.
TEST_F(Painting, AFontWithoutHandleChangesNothing) {
  fake->failFonts = true;
  Rec().createFont = true;
  Rec().rows = {CString(u"ab"), CString(u"cd")};
  ASSERT_TRUE(Start());
  EXPECT_EQ(View()->m_font.GetSafeHandle(), nullptr);
  CClientDC dc(View());
  EXPECT_EQ(dc.SelectObject(&View()->m_font), nullptr);
  TEXTMETRIC tm{};
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, FakeWindowSystem::kDefaultFontHeight);
  Pump();
  const ViewPaint& paint = fake->frame().paints.back();
  ASSERT_EQ(paint.runs.size(), 2u);
  // OnDraw moves on by height plus external leading, so this also shows that the default font has
  // no leading.
  EXPECT_EQ(paint.runs[1].y, FakeWindowSystem::kDefaultFontHeight);
  EXPECT_EQ(paint.runs[1].font, 0u);
}

TEST_F(Painting, SelectObjectReturnsTheFontSelectedBefore) {
  ASSERT_TRUE(Start());
  CFont a, b;
  ASSERT_TRUE(a.CreateFont(-10, 0, 0, 0, 400, 0, 0, 0, 1, 1, 0, 0, 0, u"A"));
  ASSERT_TRUE(b.CreateFont(-20, 0, 0, 0, 400, 0, 0, 0, 1, 1, 0, 0, 0, u"B"));
  CClientDC dc(View());
  // Null because no CFont had been selected into this context before.
  EXPECT_EQ(dc.SelectObject(&a), nullptr);
  EXPECT_EQ(dc.SelectObject(&b), &a);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmExternalLeading, 2);
  // Three characters of 8 give 24; the height is the font's 20 without its leading of 2.
  EXPECT_EQ(dc.GetTextExtent(u"abc", 3), CSize(24, 20));
}

// A face name has room for 32 characters with its terminator. Of the 36 given, the letters and
// "01234" remain, 26 + 5 = 31.
TEST_F(Painting, CreateFontKeepsItsArgumentsAndCutsTheFaceTo31Characters) {
  ASSERT_TRUE(Start());
  const std::u16string longFace = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36
  CFont font;
  ASSERT_TRUE(font.CreateFont(-12, 3, 4, 5, 500, 1, 0, 1, 1, 1, 0, 2, 49, longFace.c_str()));
  // The fake files the requested FontSpec under the native handle, which shows what the backend
  // was asked for.
  const FontSpec& wanted = fake->fonts.at(font.NativeHandle());
  EXPECT_EQ(wanted.face, longFace.substr(0, 31));
  EXPECT_EQ(wanted.height, -12);
  EXPECT_EQ(wanted.weight, 500);
  EXPECT_TRUE(wanted.italic);
  // What no backend renders stays with the font's description.
  LOGFONT lf;
  font.GetLogFont(&lf);
  EXPECT_EQ(std::u16string(lf.lfFaceName), longFace.substr(0, 31));
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfWidth, 3);
  EXPECT_EQ(lf.lfEscapement, 4);
  EXPECT_EQ(lf.lfOrientation, 5);
  EXPECT_EQ(lf.lfWeight, 500);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfCharSet, 1);
  EXPECT_EQ(lf.lfOutPrecision, 1);
  EXPECT_EQ(lf.lfQuality, 2);
  EXPECT_EQ(lf.lfPitchAndFamily, 49);

  // Taken beforehand, since DeleteObject clears the handle. The comparison with a list of one also
  // shows that the font is destroyed once.
  const FontHandle handle = font.NativeHandle();
  font.DeleteObject();
  EXPECT_EQ(fake->destroyedFonts, std::vector<FontHandle>{handle});
  EXPECT_EQ(font.GetSafeHandle(), nullptr);
}

}  // namespace
}  // namespace fwtest
