// The viewer in-process: composition, the row count, navigation, the scroll
// bar, the line index and Escape, on the headless desktop.
#include <gtest/gtest.h>

#include "tests/viewer/viewer_harness.h"

namespace {

constexpr unsigned kUp = 0x26, kDown = 0x28, kLeft = 0x25, kRight = 0x27, kPageUp = 0x21,
                   kPageDown = 0x22, kHome = 0x24, kEnd = 0x23, kEscape = 0x1B;
constexpr unsigned kCtrl = orvela::platform::kModCtrl;

// The headless font of height 12 gives rows of 14 (12 plus an external
// leading of 2); a thin-border frame of height 144 has a client 142 high.
constexpr const char* kTenRows = "[ScreenPosition]\nHeight=144\n";


// One line of a file, the tab width and the number of presses of Right, with the row they should
// give.
struct ComposeCase {
  int tab;
  int firstColumn;
  const char* line;
  const char* row;
};

TEST(ViewerComposition, TabsExpandToTheNextStopAndTheOffsetDropsCharacters) {
  // The offset drops characters of the line before tabs are expanded, and tab stops count from the
  // start of the row. With width 4 and offset 2, ab, tab, c, tab, d loses a and b; the leading tab
  // then gives four spaces, c lands in column 4 and the second tab fills three columns up to d in
  // column 8. A tab width of 0 makes tabs vanish.
  const ComposeCase cases[] = {
      {4, 0, "ab\tc", "ab  c"},          {4, 0, "\tx", "    x"},
      {4, 0, "\t\tx", "        x"},      {4, 0, "a\tb", "a   b"},
      {4, 0, "abcd\te", "abcd    e"},    {4, 0, "abcde\tf", "abcde   f"},
      {8, 0, "abc\td", "abc     d"},     {4, 1, "ab\tc", "b   c"},
      {4, 2, "ab\tc\td", "    c   d"},   {4, 3, "ab\tc", "c"},
      {4, 5, "abc", ""},                 {4, 0, "a\x0c\x1b" "b", "a\x0c\x1b" "b"},
      {0, 0, "a\tb", "ab"},              {4, 0, "", ""},
  };
  for (const auto& c : cases) {
    ViewerHarness h;
    h.setSettings("[Tab]\nNumSpaces=" + std::to_string(c.tab) + "\n");
    auto file = h.writeFile("t.txt", std::string(c.line) + "\nnext\n");
    ASSERT_TRUE(h.start(Quote(file)));
    // The offset may pass the end of a short line: five presses on abc leave an empty row.
    for (int i = 0; i < c.firstColumn; ++i) h.key(kRight);
    EXPECT_EQ(h.row(0), c.row) << "tab " << c.tab << " offset " << c.firstColumn << " line " << c.line;
  }
}

TEST(ViewerComposition, HugeTabWidthIsCutAtTheRowLimit) {
  ViewerHarness h;
  h.setSettings("[Tab]\nNumSpaces=999999999\n");
  auto file = h.writeFile("t.txt", "\tx\n");
  ASSERT_TRUE(h.start(Quote(file)));
  // The tab's spaces fill the whole row; the x after them is cut off.
  EXPECT_EQ(h.row(0), std::string(COrvelaView::kMaxRowLength, ' '));
}

TEST(ViewerComposition, EveryVisibleRowIsComposedAndPaintedInTallWindows) {
  // Rows of 14: client heights of 140, 214 and 300 rows, and back to 10.
  for (int rows : {140, 214, 300}) {
    SCOPED_TRACE(rows);
    ViewerHarness h;
    auto file = h.writeFile("t.txt", NumberedLines(1000));
    ASSERT_TRUE(h.start(Quote(file)));
    // The frame's thin border takes 2 of the height, so the client is exactly the wanted number of
    // rows high.
    h.resize(400, rows * 14 + 2);
    COrvelaView* v = h.view();
    ASSERT_EQ(v->m_nVisibleRows, rows);
    // The pointer from lastPaint is fetched again after later keys, since it describes the paint
    // that was last when it was asked for.
    const auto* paint = h.desktop().lastPaint(h.desktop().mainFrame());
    ASSERT_NE(paint, nullptr);
    ASSERT_EQ(paint->runs.size(), static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      EXPECT_EQ(h.row(r), "line " + std::to_string(r));
      EXPECT_EQ(paint->runs[r].y, r * 14);
    }
    // PageDown moves by the visible rows and skips none.
    h.key(kPageDown);
    EXPECT_EQ(v->m_nTopLine, rows);
    for (int r = 0; r < rows; ++r) EXPECT_EQ(h.row(r), "line " + std::to_string(rows + r));
    // End shows the last line on the last row.
    h.key(kEnd);
    EXPECT_EQ(v->m_nTopLine, 1000 - rows);
    EXPECT_EQ(h.row(rows - 1), "line 999");
    paint = h.desktop().lastPaint(h.desktop().mainFrame());
    ASSERT_NE(paint, nullptr);
    ASSERT_EQ(paint->runs.size(), static_cast<std::size_t>(rows));
    h.resize(400, 144);
    EXPECT_EQ(v->m_nVisibleRows, 10);
    EXPECT_EQ(h.desktop().lastPaint(h.desktop().mainFrame())->runs.size(), 10u);
  }
}

TEST(ViewerComposition, RowsBeyondTheIndexAreEmpty) {
  ViewerHarness h;
  auto file = h.writeFile("t.txt", NumberedLines(300));
  ASSERT_TRUE(h.start(Quote(file)));
  // 214 rows take 2996 of the 3000; the 4 left over are too few for another row.
  h.resize(400, 3002);  // a client of 3000: 214 rows of 14
  COrvelaView* v = h.view();
  EXPECT_EQ(v->m_nVisibleRows, 214);
  h.key(kEnd);  // 300 - 214
  EXPECT_EQ(v->m_nTopLine, 86);
  EXPECT_EQ(h.row(0), "line 86");
  EXPECT_EQ(h.row(213), "line 299");
  h.resize(400, 144);
  EXPECT_EQ(v->m_nVisibleRows, 10);
  // From 86 twenty pages of ten lead to 286; the next one would reach 296 and is held at 290,
  // which is 300 lines less 10 rows. The remaining presses change nothing.
  for (int i = 0; i < 30; ++i) h.key(kPageDown);
  EXPECT_EQ(v->m_nTopLine, 290);
  EXPECT_EQ(h.row(9), "line 299");
}

// The horizontal offset reaches every character of the longest piece: a
// line of 5000 characters gives pieces of 2046, and the last character of
// each is the first shown at the offset's limit.
TEST(ViewerComposition, TheOffsetReachesTheLastCharacterOfTheLongestPiece) {
  ViewerHarness h;
  std::string line;
  for (int i = 0; i < 5000; ++i) line += static_cast<char>('a' + i % 26);
  auto file = h.writeFile("t.txt", line + "\n");
  ASSERT_TRUE(h.start(Quote(file)));
  // More presses than the limit of 2045, to show that the offset stops there.
  for (int i = 0; i < 2500; ++i) h.key(kRight);
  COrvelaView* v = h.view();
  EXPECT_EQ(v->m_nFirstColumn, 2045);
  EXPECT_EQ(h.row(0), line.substr(2045, 1));
  // The second piece starts at character 2046 of the line, so its own last character is 2045
  // further on.
  EXPECT_EQ(h.row(1), line.substr(2046 + 2045, 1));
  EXPECT_EQ(h.row(2), "");  // the last piece has 908 characters
  // One step back from the limit shows the last two characters of the piece, 2044 and 2045.
  h.key(kLeft);
  EXPECT_EQ(h.row(0), line.substr(2044, 2));
}

TEST(ViewerComposition, LongLinesTakeOneRowPerPiece) {
  ViewerHarness h;
  auto file = h.writeFile("t.txt", std::string(5000, 'x') + "\nend\n");
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  // 5000 characters make pieces of 2046, 2046 and 908, each with its own index entry; the short
  // line end is the fourth.
  EXPECT_EQ(v->m_lineIndex.Count(), 4u);
  EXPECT_EQ(v->m_rowText[0].GetLength(), 2046);
  EXPECT_EQ(v->m_rowText[1].GetLength(), 2046);
  EXPECT_EQ(v->m_rowText[2].GetLength(), 908);
  EXPECT_EQ(h.row(3), "end");
}

TEST(ViewerRows, RowCountFollowsTheClientHeight) {
  ViewerHarness h;
  auto file = h.writeFile("t.txt", NumberedLines(50));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  // The default frame height of 250 leaves a client of 248: 17 rows take 238, and the part row
  // below them is not counted.
  EXPECT_EQ(v->m_nVisibleRows, 248 / 14);
  const int paints = h.desktop().paintCount(h.desktop().mainFrame());
  h.resize(300, 250);  // the width alone changes nothing in the view
  EXPECT_EQ(v->m_nVisibleRows, 248 / 14);
  // The prompt line lies on the last row of the client height the view keeps.
  v->m_prompt.Open(CString(u"?"), u"rows", [](const CString&) {});
  h.pump();
  ASSERT_FALSE(h.desktop().lastPaint(h.desktop().mainFrame())->runs.empty());
  // The prompt sits against the bottom edge at 234, not on the grid of rows, where the 17th row
  // starts at 224.
  EXPECT_EQ(h.desktop().lastPaint(h.desktop().mainFrame())->runs.back().y, 248 - 14);
  v->m_prompt.Close();
  h.pump();
  // A height of 14 less the border of 2 leaves a client of 12, which is less than one row of 14.
  h.resize(300, 14);  // below one row: none
  EXPECT_EQ(v->m_nVisibleRows, 0);
  EXPECT_EQ(h.desktop().lastPaint(h.desktop().mainFrame())->runs.size(), 0u);
  EXPECT_GT(h.desktop().paintCount(h.desktop().mainFrame()), paints);
  h.resize(300, 0);  // no positive height: the rows stay, and a client below one row has no prompt line
  EXPECT_EQ(v->m_nVisibleRows, 0);
  v->m_prompt.Open(CString(u"?"), u"rows", [](const CString&) {});
  h.pump();
  EXPECT_EQ(h.desktop().lastPaint(h.desktop().mainFrame())->runs.size(), 0u);
}

// A file of 1000 lines in ten rows, so the last top line that still fills the window is 990. The
// tests on this fixture count from these two numbers.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    h.setSettings(kTenRows);
    auto file = h.writeFile("t.txt", NumberedLines(1000));
    ASSERT_TRUE(h.start(Quote(file)));
    ASSERT_EQ(h.view()->m_nVisibleRows, 10);
  }
  int top() { return h.view()->m_nTopLine; }
  int thumb() { return h.desktop().view(h.desktop().mainFrame())->scrollPos; }
  int paints() { return h.desktop().paintCount(h.desktop().mainFrame()); }
  ViewerHarness h;
};

TEST_F(Navigation, CommandsAndTheirLimits) {
  struct Step {
    unsigned vk, mods;
    int top;
  } steps[] = {
      {kUp, 0, 0},        {kPageUp, 0, 0},  {kHome, 0, 0},      {kDown, 0, 1},
      {kPageDown, 0, 11}, {kPageUp, 0, 1},  {kPageUp, 0, 0},    {kEnd, 0, 990},
      {kDown, 0, 990},    {kPageDown, 0, 990}, {kUp, 0, 989},   {kPageUp, kCtrl, 0},
      {kPageDown, kCtrl, 990}, {kHome, 0, 0}, {kPageDown, orvela::platform::kModShift, 0},
  };
  for (const auto& s : steps) {
    h.key(s.vk, s.mods);
    EXPECT_EQ(top(), s.top) << "key " << s.vk << " mods " << s.mods;
  }
}

TEST_F(Navigation, CommandsAtALimitDoNotRecomposeButHorizontalOnesAlwaysDo) {
  // The paint count stands in for recomposing: a command that changes nothing vertically must
  // leave it as it was.
  const int before = paints();
  h.key(kUp);
  h.key(kPageUp);
  h.key(kHome);
  h.key(kRight, kCtrl);  // Ctrl+Right does nothing at all
  EXPECT_EQ(paints(), before);
  h.key(kLeft);  // at offset 0, still recomposed
  EXPECT_GT(paints(), before);
  // The lines here are short, yet the offset still runs up to 2045: its limit does not depend on
  // how long the shown lines are.
  for (int i = 0; i < 2100; ++i) h.key(kRight);
  EXPECT_EQ(h.view()->m_nFirstColumn, 2045);
  const int atLimit = paints();
  h.key(kRight);
  EXPECT_GT(paints(), atLimit);
  // Ctrl+Left returns to offset 0 in one step, although Ctrl+Right has no counterpart.
  h.key(kLeft, kCtrl);
  EXPECT_EQ(h.view()->m_nFirstColumn, 0);
}

TEST_F(Navigation, ThumbFollowsTheTopLine) {
  EXPECT_EQ(thumb(), 0);
  h.key(kDown);
  // The thumb is the top line's share of the 990 possible top lines, on a scale of 30000 and cut
  // to a whole number: 1 / 990 * 30000 is 30.3, so 30.
  EXPECT_EQ(thumb(), 30);
  for (int i = 0; i < 49; ++i) h.key(kPageDown);
  for (int i = 0; i < 4; ++i) h.key(kDown);
  EXPECT_EQ(top(), 495);
  EXPECT_EQ(thumb(), 15000);
  h.key(kEnd);
  EXPECT_EQ(thumb(), 30000);
  EXPECT_TRUE(h.desktop().view(h.desktop().mainFrame())->style & WS_VSCROLL);
}

TEST_F(Navigation, ScrollBarNotifications) {
  // Dragging alone does not move the page; it moves when the thumb is let go.
  h.scroll(SB_THUMBTRACK, 15000);
  EXPECT_EQ(top(), 0);
  h.scroll(SB_THUMBPOSITION, 15000);
  // A dropped thumb is turned into a line with the full count: 15000 / 30000 * 1000 is 500. The
  // way back divides by the 990 possible top lines, so the thumb then settles at 15151 and not
  // where it was dropped.
  EXPECT_EQ(top(), 500);
  EXPECT_EQ(thumb(), 15151);
  h.scroll(SB_THUMBPOSITION, 29800);
  EXPECT_EQ(top(), 990);
  EXPECT_EQ(thumb(), 30000);
  h.scroll(SB_THUMBPOSITION, 0);
  EXPECT_EQ(top(), 0);
  h.scroll(SB_LINEDOWN);
  h.scroll(SB_PAGEDOWN);
  EXPECT_EQ(top(), 11);
  h.scroll(SB_LINEUP);
  h.scroll(SB_PAGEUP);
  EXPECT_EQ(top(), 0);
  h.scroll(SB_BOTTOM);
  EXPECT_EQ(top(), 990);
  h.scroll(SB_ENDSCROLL);
  // The end of a scroll and a code beyond the SB_ values both leave the top line alone.
  h.scroll(9);
  EXPECT_EQ(top(), 990);
  h.scroll(SB_TOP);
  EXPECT_EQ(top(), 0);
}

TEST_F(Navigation, ATallerWindowLeavesTheTopLineUntilAVerticalCommand) {
  h.key(kEnd);
  // With 20 rows the last top line would be 980, but resizing does not pull 990 back, so the lower
  // ten rows lie past the end of the file.
  h.resize(400, 14 * 20 + 2);
  EXPECT_EQ(h.view()->m_nVisibleRows, 20);
  EXPECT_EQ(top(), 990);
  h.key(kUp);
  // Up just subtracts one and does not apply the new limit.
  EXPECT_EQ(top(), 989);
  h.key(kDown);
  // Down applies the limit, so from 989 it goes back to 980 instead of on to 990.
  EXPECT_EQ(top(), 980);
}

TEST(ViewerScrollBar, HiddenUnlessTheFileHasMoreLinesThanRows) {
  // The boundary lies between 10 and 11 lines: a file that exactly fills the ten rows has no bar.
  for (int lines : {0, 5, 10, 11}) {
    ViewerHarness h;
    h.setSettings(kTenRows);
    auto file = h.writeFile("t.txt", NumberedLines(lines));
    ASSERT_TRUE(h.start(Quote(file)));
    const auto* view = h.desktop().view(h.desktop().mainFrame());
    EXPECT_EQ((view->style & WS_VSCROLL) != 0, lines > 10) << lines;
    EXPECT_EQ(view->scrollMin, 0);
    // The range stays 0 to 30000 for each of these files, shown or hidden; the thumb is scaled to
    // it rather than to the number of lines.
    EXPECT_EQ(view->scrollMax, 30000);
    EXPECT_EQ(view->style & WS_HSCROLL, 0u);
    h.key(kEnd);
    // With no more lines than rows End stays at 0, where lines less rows would be negative.
    EXPECT_EQ(h.view()->m_nTopLine, lines > 10 ? lines - 10 : 0) << lines;
  }
}

// A full index is reported even if it happens to hold the whole file: capacity 5 with 5 lines
// gives the message, capacity 6 does not. The setting is read as a leading number, so 12000abc
// counts as 12000 and many as 0, and a capacity of 0 indexes nothing.
TEST(ViewerIndex, CapacityRules) {
  struct Case {
    const char* maxLines;
    int fileLines;
    UINT indexed;
    bool overflow;
  } cases[] = {
      {"5", 5, 5, true}, {"4", 5, 4, true}, {"6", 5, 5, false}, {"0", 5, 0, true},
      {"many", 5, 0, true}, {"12000abc", 5, 5, false}, {" -0", 3, 0, true},
  };
  for (const auto& c : cases) {
    ViewerHarness h;
    h.setSettings(std::string("[Alloc]\nMaxNumLines=") + c.maxLines + "\n");
    auto file = h.writeFile("t.txt", NumberedLines(c.fileLines));
    ASSERT_TRUE(h.start(Quote(file)));
    EXPECT_EQ(h.view()->m_lineIndex.Count(), c.indexed) << c.maxLines;
    const auto texts = h.messageTexts();
    EXPECT_EQ(texts.size(), c.overflow ? 1u : 0u) << c.maxLines;
    if (c.overflow && !texts.empty()) {
      EXPECT_EQ(texts[0], u"Max number of lines overflow !");
    }
    // No timer is left, whether the index filled up or the first pass came to the end of the file.
    EXPECT_EQ(h.view()->m_nTimerId, 0u);
  }
}

TEST(ViewerIndex, NegativeCapacityIsAnAllocationFailure) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=-1\n");
  auto file = h.writeFile("t.txt", NumberedLines(3));
  // InitInstance still succeeds; the program ends in the pump that follows, with exit code 1.
  ASSERT_TRUE(h.start(Quote(file)));
  EXPECT_TRUE(h.ended());
  ASSERT_EQ(h.messageTexts().size(), 1u);
  EXPECT_EQ(h.messageTexts()[0], u"Out of memory!");
  EXPECT_EQ(h.exitCode(), 1);
}

TEST(ViewerIndex, FirstPassRunsOutOfTimeThenTicksCarryOn) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=1000000\n");
  // A clock that moves 20 ms at every reading: the first pass gets about a
  // hundred lines in.
  h.desktop().setReadCost(20);
  auto file = h.writeFile("t.txt", NumberedLines(20000));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  const UINT first = v->m_lineIndex.Count();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 20000u);
  EXPECT_NE(v->m_nTimerId, 0u);
  const std::string row0 = h.row(0);
  const int lastRow = v->m_nVisibleRows - 1;
  const std::string lastRowText = h.row(lastRow);
  // Long enough for ticks to add lines, though the rows already on screen have to stay as they
  // are.
  h.advance(200);
  EXPECT_GT(v->m_lineIndex.Count(), first);
  // Ticks move the scroll bar but never recompose.
  EXPECT_EQ(h.row(lastRow), lastRowText);
  h.appendToFile(file, "appended\n");
  // Time enough for the ticks to reach the end, including the line added meanwhile: 20000 and 1.
  h.advance(100000000);
  EXPECT_EQ(v->m_lineIndex.Count(), 20001u);
  EXPECT_NE(v->m_nTimerId, 0u);  // the end of the file does not stop the timer
  h.appendToFile(file, "more\n");
  h.advance(400);
  EXPECT_EQ(v->m_lineIndex.Count(), 20002u);
  // The added line reaches the screen with the next command that recomposes, here End.
  h.key(kEnd);
  EXPECT_EQ(h.row(v->m_nVisibleRows - 1), "more");
  EXPECT_EQ(h.row(0).empty(), false);
  (void)row0;
}

// The thumb follows the lines the ticks add: it keeps the top line's share of
// the lines below it.
TEST(ViewerIndex, TheThumbFollowsTheTicks) {
  ViewerHarness h;
  h.setSettings(std::string(kTenRows) + "[Alloc]\nMaxNumLines=1000000\n");
  // A costly clock makes the first pass stop early, so that lines are left for the ticks to add.
  h.desktop().setReadCost(20);
  auto file = h.writeFile("t.txt", NumberedLines(5000));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  ASSERT_EQ(v->m_nVisibleRows, 10);
  ASSERT_NE(v->m_nTimerId, 0u);
  // With free readings, handling the keys does not move the clock, so the line count holds still
  // while the starting thumb is checked.
  h.desktop().setReadCost(0);
  for (int i = 0; i < 3; ++i) h.key(kDown);
  ASSERT_EQ(v->m_nTopLine, 3);
  auto thumb = [&] { return h.desktop().view(h.desktop().mainFrame())->scrollPos; };
  auto expected = [&] { return static_cast<int>(3.0 / (static_cast<double>(v->m_lineIndex.Count()) - 10.0) * 30000.0); };
  ASSERT_EQ(thumb(), expected());
  h.desktop().setReadCost(20);
  const UINT before = v->m_lineIndex.Count();
  h.advance(200);
  ASSERT_GT(v->m_lineIndex.Count(), before);
  EXPECT_EQ(thumb(), expected());
  // Shows that the thumb has really moved; a value left over from before the ticks would fail
  // here.
  EXPECT_NE(thumb(), static_cast<int>(3.0 / (static_cast<double>(before) - 10.0) * 30000.0));
}

TEST(ViewerIndex, TicksStopWithMessageWhenTheIndexFills) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=500\n");
  h.desktop().setReadCost(20);
  auto file = h.writeFile("t.txt", NumberedLines(2000));
  ASSERT_TRUE(h.start(Quote(file)));
  ASSERT_NE(h.view()->m_nTimerId, 0u);
  // The first pass ran out of time below 500 entries, so it is a tick that fills the index, gives
  // the message once and stops the timer.
  h.advance(100000);
  EXPECT_EQ(h.view()->m_lineIndex.Count(), 500u);
  EXPECT_EQ(h.view()->m_nTimerId, 0u);
  ASSERT_EQ(h.messageTexts().size(), 1u);
  EXPECT_EQ(h.messageTexts()[0], u"Max number of lines overflow !");
}

TEST(ViewerIndex, ThePassSpansTheTickCounterWrap) {
  ViewerHarness h;
  // The clock moves by 1 ms at each reading, so the pass itself carries it over the wrap.
  h.desktop().setReadCost(1);
  h.desktop().stepClock(4000);  // one second before the 32-bit counter wraps
  auto file = h.writeFile("t.txt", NumberedLines(50000));
  h.setSettings("[Alloc]\nMaxNumLines=100000\n");
  const std::uint32_t before = h.desktop().peekTickCount();
  ASSERT_TRUE(h.start(Quote(file)));
  // Unsigned subtraction gives the true distance across the wrap: from 1000 before it to 1000
  // after it is 2000, although the later count is the smaller number.
  const std::uint32_t elapsed = h.desktop().peekTickCount() - before;
  EXPECT_GE(elapsed, 2000u);  // did not stop early at the wrap
  EXPECT_LT(elapsed, 60000u);
  EXPECT_GT(h.view()->m_lineIndex.Count(), 0u);
  // Fewer entries than lines, and a running timer, show that the pass ended for lack of time and
  // not at the end of the file.
  EXPECT_LT(h.view()->m_lineIndex.Count(), 50000u);
  EXPECT_NE(h.view()->m_nTimerId, 0u);
}

TEST(ViewerEscape, HostGetsOneKeyMessageAndTheProgramEnds) {
  ViewerHarness h;
  auto file = h.writeFile("t.txt", "x\n");
  ASSERT_TRUE(h.start(Quote(file)));
  // Two windows whose titles begin alike: the one called just Gantry gets the message, the other
  // gets none.
  h.desktop().createHostWindow(u"Gantry");
  h.desktop().createHostWindow(u"Gantry 2");
  // key() returns false because the message loop ended while this key was handled.
  EXPECT_FALSE(h.key(kEscape));
  EXPECT_TRUE(h.ended());
  EXPECT_EQ(h.exitCode(), 0);
  const auto& msgs = h.desktop().hostMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].title, u"Gantry");
  EXPECT_EQ(msgs[0].message, 0x0400u);
  // 27 is the code of the Escape key, 0x1B.
  EXPECT_EQ(msgs[0].wparam, 27u);
  EXPECT_EQ(msgs[0].lparam, 0xC0010001LL);
  EXPECT_EQ(h.app().m_pTextFile, nullptr);  // closed at shutdown
}

TEST(ViewerEscape, WithoutHostTheProgramJustEnds) {
  ViewerHarness h;
  auto file = h.writeFile("t.txt", "x\n");
  ASSERT_TRUE(h.start(Quote(file)));
  // A missing host is no error: no message is sent, and the exit code is 0 as it is with a host.
  EXPECT_FALSE(h.key(kEscape));
  EXPECT_EQ(h.exitCode(), 0);
  EXPECT_TRUE(h.desktop().hostMessages().empty());
}

TEST(ViewerStartup, MessagesForAMissingArgumentOrFile) {
  struct Case {
    std::string line;
    const char16_t* text;
  } cases[] = {{"", u"This program needs a filename like parameter."},
               {"   ", u"File not found !"},
               {"\"\" x", u"File not found !"},
               {"/no/such/file", u"File not found !"}};
  for (const auto& c : cases) {
    ViewerHarness h;
    EXPECT_FALSE(h.start(c.line));
    ASSERT_EQ(h.messageTexts().size(), 1u) << c.line;
    EXPECT_EQ(h.messageTexts()[0], c.text);
    EXPECT_EQ(h.desktop().messageBoxes()[0].caption, u"Folium");
    // A failed start leaves no open file behind and, as the next check shows, has not created a
    // frame.
    EXPECT_EQ(h.app().m_pTextFile, nullptr);
    EXPECT_TRUE(h.desktop().frames().empty());
  }
}

TEST(ViewerStartup, FrameFinishedFromTheSettings) {
  struct Case {
    const char* settings;
    const char* title;
    std::uint32_t style;
    int x, y;
    bool topmost;
  } cases[] = {
      {"", "", 0x00880000, 100, 100, true},
      {"[Window]\nTitlebar=7\n", "T", 0x00C80000, 100, 100, true},
      {"[Window]\nTitlebar=x\nPosX=-5\nPosY=33\n[Desktop]\nHideTaskBar=0\n", "", 0x00880000, 0, 33, false},
  };
  for (const auto& c : cases) {
    ViewerHarness h;
    h.setSettings(c.settings);
    auto file = h.writeFile("t.txt", "x\n");
    // The title is the second word of the command line, after the quoted path; without it the
    // frame is called Folium.
    ASSERT_TRUE(h.start(Quote(file) + (*c.title ? std::string(" ") + c.title : "")));
    const auto* f = h.frameState();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->title, *c.title ? CString::FromUtf8(c.title).view() : u"Folium") << c.settings;
    // The expected styles in the table leave out WS_VISIBLE, which a started frame has in each
    // case.
    EXPECT_EQ(f->style, c.style | WS_VISIBLE) << c.settings;
    EXPECT_EQ(f->outer.left, c.x) << c.settings;
    EXPECT_EQ(f->outer.top, c.y) << c.settings;
    EXPECT_EQ(f->outer.width(), 400);
    EXPECT_EQ(f->outer.height(), 250);
    EXPECT_EQ(f->topmost, c.topmost) << c.settings;
    EXPECT_FALSE(f->hasMenu);
    EXPECT_TRUE(f->visible);
  }
}

}  // namespace
