// Follow mode: the view stays on the last page of a growing file, a file cut
// shorter is indexed again, a renamed-over path is told, and the keys that
// move up (and the scroll bar) leave it.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/viewer/viewer_harness.h"
#include "viewer/follow_pace.h"

namespace {

constexpr unsigned kUp = 0x26, kDown = 0x28, kRight = 0x27, kPageUp = 0x21, kPageDown = 0x22,
                   kHome = 0x24, kEnd = 0x23;
constexpr unsigned kCtrl = orvela::platform::kModCtrl;
// Ten rows of 14 and the status line.
constexpr const char* kTenRowsAndStatus = "[ScreenPosition]\nHeight=158\n[View]\nStatusLine=1\n";

std::string Quote(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

TEST(Follow, AWriterAppendingIsShownOnTheLastPage) {
  ViewerHarness h;
  h.setSettings(kTenRowsAndStatus);
  auto file = h.writeFile("log.txt", NumberedLines(30));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  ASSERT_EQ(v->m_nVisibleRows, 10);
  EXPECT_EQ(v->m_nTimerId, 0u);  // indexed whole in the first pass
  h.type("F");
  EXPECT_TRUE(v->m_bFollow);
  EXPECT_NE(v->m_nTimerId, 0u);  // following watches the file
  EXPECT_EQ(v->m_nTopLine, 20);
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "log.txt  lines 21-30 of 30  100%  follow");

  std::string more;
  for (int i = 30; i < 45; ++i) more += "line " + std::to_string(i) + "\n";
  h.appendToFile(file, more);
  h.advance(200);
  EXPECT_EQ(v->m_lineIndex.Count(), 45u);
  EXPECT_EQ(v->m_nTopLine, 35);
  EXPECT_EQ(h.row(9), "line 44");  // composed by the tick
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "log.txt  lines 36-45 of 45  100%  follow");

  // A tick that finds nothing new leaves the page alone.
  const int paints = h.desktop().paintCount(h.desktop().mainFrame());
  h.advance(200);
  EXPECT_EQ(h.desktop().paintCount(h.desktop().mainFrame()), paints);
}

TEST(Follow, AFileCutShorterIsIndexedAgainFromItsStart) {
  ViewerHarness h;
  h.setSettings(kTenRowsAndStatus);
  auto file = h.writeFile("log.txt", NumberedLines(50));
  ASSERT_TRUE(h.start(Quote(file)));
  h.type("F");
  h.writeFile("log.txt", NumberedLines(3, "new "));  // truncated in place, then written
  h.advance(200);
  COrvelaView* v = h.view();
  EXPECT_EQ(v->m_lineIndex.Count(), 3u);
  EXPECT_EQ(v->m_nTopLine, 0);
  EXPECT_EQ(h.row(0), "new 0");
  EXPECT_EQ(h.row(2), "new 2");
  EXPECT_EQ(h.row(3), "");
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "log.txt  lines 1-3 of 3  100%  follow");
  h.appendToFile(file, NumberedLines(20, "more "));
  h.advance(200);
  EXPECT_EQ(v->m_lineIndex.Count(), 23u);
  EXPECT_EQ(h.row(9), "more 19");
}

TEST(Follow, APathRenamedOverKeepsTheOpenedFileAndSaysSo) {
  ViewerHarness h;
  h.setSettings(kTenRowsAndStatus);
  auto file = h.writeFile("log.txt", NumberedLines(12));
  ASSERT_TRUE(h.start(Quote(file)));
  h.type("F");
  auto fresh = h.writeFile("log.txt.new", NumberedLines(40, "other "));
  ASSERT_EQ(std::rename(fresh.c_str(), file.c_str()), 0);
  h.advance(200);
  COrvelaView* v = h.view();
  EXPECT_EQ(v->m_lineIndex.Count(), 12u);
  EXPECT_EQ(h.row(9), "line 11");
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "log.txt  lines 3-12 of 12  100%  follow  file replaced");
}

TEST(Follow, KeysThatMoveUpAndTheScrollBarLeaveItOthersDoNot) {
  struct Case {
    const char* name;
    unsigned vk, modifiers;
    const char* typed;  // or a character
    int scroll;         // or a scroll-bar code
    bool stays;
  } cases[] = {
      {"Up", kUp, 0, nullptr, -1, false},          {"PageUp", kPageUp, 0, nullptr, -1, false},
      {"Home", kHome, 0, nullptr, -1, false},      {"Ctrl+PageUp", kPageUp, kCtrl, nullptr, -1, false},
      {"k", 0, 0, "k", -1, false},                 {"b", 0, 0, "b", -1, false},
      {"g", 0, 0, "g", -1, false},                 {"go to 1", 0, 0, ":1", -1, false},
      {"scroll line down", 0, 0, nullptr, 1, false}, {"scroll thumb", 0, 0, nullptr, 4, false},
      {"F again", 0, 0, "F", -1, false},
      {"End", kEnd, 0, nullptr, -1, true},         {"Ctrl+PageDown", kPageDown, kCtrl, nullptr, -1, true},
      {"G", 0, 0, "G", -1, true},                  {"Down", kDown, 0, nullptr, -1, true},
      {"PageDown", kPageDown, 0, nullptr, -1, true}, {"j", 0, 0, "j", -1, true},
      {"Space", 0, 0, " ", -1, true},              {"Right", kRight, 0, nullptr, -1, true},
      {"#", 0, 0, "#", -1, true},
  };
  for (const Case& c : cases) {
    ViewerHarness h;
    h.setSettings(kTenRowsAndStatus);
    auto file = h.writeFile("log.txt", NumberedLines(30));
    ASSERT_TRUE(h.start(Quote(file)));
    h.type("F");
    if (c.vk) h.key(c.vk, c.modifiers);
    if (c.typed) h.type(c.typed);
    if (c.typed && c.typed[0] == ':') h.key(0x0D);
    if (c.scroll >= 0) h.scroll(c.scroll, 0);
    EXPECT_EQ(h.view()->m_bFollow != FALSE, c.stays) << c.name;
    // Still following: appended lines come into view.
    h.appendToFile(file, NumberedLines(5, "new "));
    h.advance(200);
    EXPECT_EQ(h.view()->m_nTopLine == 25, c.stays) << c.name;
    if (c.stays) {
      EXPECT_EQ(h.view()->m_rowText[9].Right(1).ToUtf8(), "4") << c.name;
    }
  }
}

TEST(Follow, TheSettingStartsInFollowModeOnTheLastPage) {
  ViewerHarness h;
  h.setSettings("[ScreenPosition]\nHeight=144\n[View]\nFollow=1\n");
  auto file = h.writeFile("log.txt", NumberedLines(25));
  ASSERT_TRUE(h.start(Quote(file)));
  EXPECT_TRUE(h.view()->m_bFollow);
  EXPECT_EQ(h.view()->m_nTopLine, 15);
  h.appendToFile(file, "line 25\n");
  h.advance(200);
  EXPECT_EQ(h.view()->m_nTopLine, 16);
  EXPECT_EQ(h.row(9), "line 25");
}

TEST(FollowPace, TheNextTickComesSoThatWhatWasWrittenIsShownWithinAnInterval) {
  struct Case {
    const char* name;
    DWORD started;
    std::optional<DWORD> metEnd;
    DWORD handled;
    UINT expected;
  } cases[] = {
      // An interval (200) after the end was met, less the tick's own time
      // and a tenth of the interval.
      {"quick tick", 1000, 1000, 1000, 180},
      {"tick of 15 ms, end met after 10", 1000, 1010, 1015, 200 - 20 - 15 - 5},
      {"across the wrap", 0xFFFFFFF0u, 0xFFFFFFFAu, 0x00000004u, 200 - 20 - 20 - 10},
      {"a tick as long as the interval", 1000, 1150, 1200, orvela::viewer::kLeastFollowTickMs},
      {"behind the writer", 1000, std::nullopt, 1100, orvela::viewer::kLeastFollowTickMs},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orvela::viewer::NextFollowTickMs(200, c.started, c.metEnd, c.handled), c.expected) << c.name;
}

// On the virtual clock, with ticks that take time (every reading of the
// clock costs some): a line written just after a tick is on the last row
// within one interval, and once follow mode is left the ticks come an
// interval after the last was handled again.
TEST(Follow, ALineWrittenJustAfterATickIsShownWithinOneInterval) {
  ViewerHarness h;
  h.setSettings("[ScreenPosition]\nHeight=144\n[View]\nFollow=1\n");
  auto file = h.writeFile("log.txt", NumberedLines(25));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  ASSERT_TRUE(v->m_bFollow);
  h.desktop().setReadCost(4);
  // Each line is written as soon as the one before it is seen, right after
  // the tick that showed it. The first tick's own time is not known before
  // it runs; from the second on, each is paced by the one before.
  for (int n = 25; n < 32; ++n) {
    h.appendToFile(file, NumberedLines(4, "filler ") + "line " + std::to_string(n) + "\n");
    const std::uint32_t written = h.desktop().peekTickCount();
    while (h.row(9) != "line " + std::to_string(n) && h.desktop().peekTickCount() - written < 1000) h.advance(1);
    EXPECT_EQ(h.row(9), "line " + std::to_string(n));
    if (n > 25) {
      EXPECT_LE(h.desktop().peekTickCount() - written, 200u) << "line " << n;
    }
  }

  h.key(0x21);  // PageUp leaves follow mode
  ASSERT_FALSE(v->m_bFollow);
  std::vector<std::uint32_t> ticks;  // the clock after each tick that indexed
  for (int k = 0; k < 4; ++k) {
    h.appendToFile(file, NumberedLines(4, "more "));
    const UINT before = v->m_lineIndex.Count();
    const std::uint32_t from = h.desktop().peekTickCount();
    while (v->m_lineIndex.Count() == before && h.desktop().peekTickCount() - from < 1000) h.advance(1);
    ticks.push_back(h.desktop().peekTickCount());
  }
  // The first tick after leaving may still have been paced; the ones after
  // it are an interval apart plus what each took.
  for (std::size_t k = 2; k < ticks.size(); ++k) EXPECT_GT(ticks[k] - ticks[k - 1], 200u) << k;
}

}  // namespace
