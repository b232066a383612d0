// The prompt line inside the view: keys reach it before the accelerator
// table, typed characters fill it, and it is painted over the bottom row.
#include <gtest/gtest.h>

#include "tests/viewer/viewer_harness.h"

namespace {

constexpr unsigned kDown = 0x28, kPageDown = 0x22, kEscape = 0x1B, kEnter = 0x0D;
// Rows of 14 in a client 142 high: ten rows, the prompt line at 128.
constexpr const char* kTenRows = "[ScreenPosition]\nHeight=144\n";


struct Painted {
  int y;
  std::string text;
};

std::vector<Painted> PaintedRuns(ViewerHarness& h) {
  std::vector<Painted> out;
  const auto* paint = h.desktop().lastPaint(h.desktop().mainFrame());
  if (!paint) return out;
  for (const auto& run : paint->runs) out.push_back({run.y, CString(run.text).ToUtf8()});
  return out;
}

TEST(PromptInView, TypedTextAndKeysGoToThePromptNotThePage) {
  ViewerHarness h;
  h.setSettings(kTenRows);
  auto file = h.writeFile("t.txt", NumberedLines(100));
  ASSERT_TRUE(h.start(Quote(file)));
  std::vector<std::string> submitted;
  h.view()->m_prompt.Open(CString(u"Go to line:"), u"goto",
                          [&](const CString& t) { submitted.push_back(t.ToUtf8()); });
  h.pump();
  h.type("4\xC3\xA9");
  h.key(kPageDown);  // kept from the page while the prompt is open
  h.key(kDown);      // the history is empty: nothing
  EXPECT_EQ(h.view()->m_nTopLine, 0);
  EXPECT_EQ(h.view()->m_prompt.GetText().ToUtf8(), "Go to line:4\xC3\xA9");
  // Painted: nine rows, then the prompt where the tenth row was.
  auto runs = PaintedRuns(h);
  ASSERT_EQ(runs.size(), 10u);
  EXPECT_EQ(runs[8].text, "line 8");
  EXPECT_EQ(runs[9].y, 128);
  EXPECT_EQ(runs[9].text, "Go to line:4\xC3\xA9");
  h.key(kEnter);
  EXPECT_EQ(submitted, std::vector<std::string>{"4\xC3\xA9"});
  runs = PaintedRuns(h);
  ASSERT_EQ(runs.size(), 10u);
  EXPECT_EQ(runs[9].text, "line 9");
  h.key(kPageDown);  // the page moves again
  EXPECT_EQ(h.view()->m_nTopLine, 10);
}

TEST(PromptInView, EscapeClosesThePromptAndTheViewerGoesOn) {
  ViewerHarness h;
  auto file = h.writeFile("t.txt", NumberedLines(5));
  ASSERT_TRUE(h.start(Quote(file)));
  h.view()->m_prompt.Open(CString(u"/"), u"search", nullptr);
  h.pump();
  EXPECT_TRUE(h.key(kEscape));
  EXPECT_FALSE(h.ended());
  EXPECT_FALSE(h.view()->m_prompt.IsShown());
  h.key(kEscape);  // now Escape ends the viewer as always
  EXPECT_TRUE(h.ended());
}

}  // namespace
