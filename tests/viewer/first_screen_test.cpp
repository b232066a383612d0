// The first screen shown while the first pass still runs, as a window system
// with a real clock has it: the headless desktop asked to show it early, with
// a clock that moves at every reading so that the pass takes its whole time.
// What start-up leaves behind must be what it leaves without the early paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/viewer_harness.h"

namespace {

using orvela::platform::HeadlessWindowSystem;
using orvela::platform::ViewPaint;

// The headless font of height 12 gives rows of 14; a thin-border frame of
// height 144 has a client 142 high: ten rows.
constexpr const char* kTenRows = "[ScreenPosition]\nHeight=144\n";

std::string Describe(const ViewPaint& paint) {
  std::string out;
  for (const auto& run : paint.runs)
    out += std::to_string(run.x) + "," + std::to_string(run.y) + " [" + CString(run.text.c_str()).ToUtf8() + "] " +
           std::to_string(run.clip.left) + "," + std::to_string(run.clip.top) + "," + std::to_string(run.clip.right) +
           "," + std::to_string(run.clip.bottom) + (run.highlight ? " hl" : "") + "\n";
  return out;
}

// One paint made inside start-up, and what the view was doing then.
struct EarlyPaint {
  std::string runs;
  std::vector<std::string> rows;
  UINT lineCount = 0;
  UINT_PTR timer = 0;
  std::uint32_t tick = 0;
  bool frameVisible = false;
  std::u16string title;
  bool topmost = false;
};

// Everything start-up leaves behind that a user or a later command can see.
struct AfterStart {
  std::vector<EarlyPaint> early;
  std::string lastPaint;
  UINT lineCount = 0;
  ULONGLONG nextIndexPos = 0;
  ULONGLONG lastEntry = 0;
  bool timer = false;
  int topLine = 0, visibleRows = 0;
  std::vector<std::string> rows;
  std::string status;
  orvela::platform::ViewState view;
  orvela::platform::FrameState frame;
  std::vector<std::u16string> messages;
  std::uint32_t startTick = 0, ticksUsed = 0;
};

struct Case {
  const char* name;
  std::string settings;
  int lines;         // numbered lines of the viewed file
  bool early;        // the first screen is shown before the pass ends
  bool outOfTime;    // the pass runs out of time (the timer starts)
  // The first paint is the final one; else only its rows are (the status
  // line and the gutter tell the count found so far).
  bool samePaint = true;
  // Milliseconds every reading of the clock costs: at 1 the pass indexes
  // one line a reading and runs its 2000 ms on a file of a few thousand
  // lines; at 0 its batches grow and the first page comes amid one.
  unsigned readCost = 1;
};

AfterStart Start(const Case& c, bool early) {
  AfterStart out;
  ViewerHarness h;
  h.setSettings(c.settings);
  h.desktop().setReadCost(c.readCost);
  h.desktop().setShowsFirstScreenEarly(early);
  h.desktop().onPaint = [&](orvela::platform::NativeHandle frame, const ViewPaint& paint) {
    if (!h.initialising()) return;
    EarlyPaint p;
    p.runs = Describe(paint);
    if (COrvelaView* v = h.view()) {
      p.lineCount = v->m_lineIndex.Count();
      p.timer = v->m_nTimerId;
      for (int r = 0; r < v->m_nVisibleRows; ++r) p.rows.push_back(h.row(r));
    }
    p.tick = h.desktop().peekTickCount();
    if (const auto* f = h.desktop().frame(frame)) {
      p.frameVisible = f->visible;
      p.title = f->title;
      p.topmost = f->topmost;
    }
    out.early.push_back(p);
  };
  auto file = h.writeFile("t.txt", NumberedLines(c.lines));
  out.startTick = h.desktop().peekTickCount();
  EXPECT_TRUE(h.start(Quote(file) + " \"The title\""));
  out.ticksUsed = h.desktop().peekTickCount() - out.startTick;
  COrvelaView* v = h.view();
  if (!v) return out;
  const auto main = h.desktop().mainFrame();
  if (const ViewPaint* last = h.desktop().lastPaint(main)) out.lastPaint = Describe(*last);
  out.lineCount = v->m_lineIndex.Count();
  out.nextIndexPos = v->m_nextIndexPos;
  out.lastEntry = out.lineCount ? v->m_lineIndex.At(out.lineCount - 1) : 0;
  out.timer = v->m_nTimerId != 0;
  out.topLine = v->m_nTopLine;
  out.visibleRows = v->m_nVisibleRows;
  for (int r = 0; r < v->m_nVisibleRows; ++r) out.rows.push_back(h.row(r));
  out.status = v->m_strStatus.ToUtf8();
  out.view = *h.desktop().view(main);
  out.frame = *h.desktop().frame(main);
  out.messages = h.messageTexts();
  h.desktop().onPaint = nullptr;
  return out;
}

class FirstScreen : public ::testing::TestWithParam<Case> {};

TEST_P(FirstScreen, OnlyTheMomentOfTheFirstPaintMoves) {
  const Case& c = GetParam();
  const AfterStart late = Start(c, false);
  const AfterStart soon = Start(c, true);
  // Without the early paint nothing is painted before the message loop runs.
  EXPECT_TRUE(late.early.empty());
  ASSERT_EQ(!soon.early.empty(), c.early);
  EXPECT_EQ(late.timer, c.outOfTime);
  if (c.early) {
    const EarlyPaint& first = soon.early.front();
    // Painted while the pass still ran: fewer lines than it found in the
    // end, no timer yet, well before its 2000 ms were over.
    EXPECT_LT(first.lineCount, soon.lineCount);
    EXPECT_GE(first.lineCount, static_cast<UINT>(soon.visibleRows));
    EXPECT_EQ(first.timer, 0u);
    EXPECT_LT(first.tick - soon.startTick, 2000u);
    // The frame as start-up leaves it: shown, titled and on top.
    EXPECT_TRUE(first.frameVisible);
    EXPECT_EQ(first.title, u"The title");
    EXPECT_TRUE(first.topmost);
    // The page is the one the normal paint shows.
    EXPECT_EQ(first.rows, soon.rows);
    if (c.samePaint) EXPECT_EQ(first.runs, soon.lastPaint);
    else EXPECT_NE(first.runs, soon.lastPaint);
  }
  EXPECT_EQ(soon.lastPaint, late.lastPaint);
  EXPECT_EQ(soon.lineCount, late.lineCount);
  EXPECT_EQ(soon.nextIndexPos, late.nextIndexPos);
  EXPECT_EQ(soon.lastEntry, late.lastEntry);
  EXPECT_EQ(soon.timer, late.timer);
  EXPECT_EQ(soon.topLine, late.topLine);
  EXPECT_EQ(soon.rows, late.rows);
  EXPECT_EQ(soon.status, late.status);
  EXPECT_EQ(soon.view.style, late.view.style);
  EXPECT_EQ(soon.view.scrollMin, late.view.scrollMin);
  EXPECT_EQ(soon.view.scrollMax, late.view.scrollMax);
  EXPECT_EQ(soon.view.scrollPos, late.view.scrollPos);
  EXPECT_EQ(soon.frame.title, late.frame.title);
  EXPECT_EQ(soon.frame.style, late.frame.style);
  EXPECT_EQ(soon.frame.outer, late.frame.outer);
  EXPECT_EQ(soon.frame.visible, late.frame.visible);
  EXPECT_EQ(soon.frame.topmost, late.frame.topmost);
  EXPECT_EQ(soon.frame.hasMenu, late.frame.hasMenu);
  EXPECT_EQ(soon.messages, late.messages);
  // The same readings of the clock: the pass did the same work.
  EXPECT_EQ(soon.ticksUsed, late.ticksUsed);
}

const std::string kLarge = "[Alloc]\nMaxNumLines=1000000\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstScreen,
    ::testing::Values(
        // The pass runs out of time long after the first page.
        Case{"OutOfTime", std::string(kTenRows) + kLarge, 5000, true, true},
        // Moved and with a title bar: the frame is finished before it shows.
        Case{"FramePlaced", std::string(kTenRows) + kLarge + "[Window]\nTitlebar=1\nPosX=7\nPosY=9\n", 5000, true, true},
        // A clock that stands still: the pass reads the whole file in
        // growing batches, and goes on after the page from where it was.
        Case{"ClockStill", std::string(kTenRows) + kLarge, 5000, true, false, true, 0},
        // The pass reaches the end of a file of a few pages.
        Case{"EndOfFile", std::string(kTenRows) + kLarge, 60, true, false},
        // The index fills after the first page: the message comes, once.
        Case{"FullAfterThePage", std::string(kTenRows) + "[Alloc]\nMaxNumLines=300\n", 5000, true, false},
        // Full before a page was indexed: no early paint.
        Case{"FullBeforeThePage", std::string(kTenRows) + "[Alloc]\nMaxNumLines=5\n", 5000, false, false},
        // A file shorter than a page ends the pass first.
        Case{"ShorterThanAPage", std::string(kTenRows) + kLarge, 6, false, false},
        // The status line and the gutter are part of the first page.
        Case{"StatusAndNumbers", std::string(kTenRows) + kLarge + "[View]\nStatusLine=1\nLineNumbers=1\n", 5000,
             true, true, false},
        // Follow mode's first screen is the last page, which needs the pass.
        Case{"Follow", std::string(kTenRows) + kLarge + "[View]\nFollow=1\n", 5000, false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
