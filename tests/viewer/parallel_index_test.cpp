// With worker threads the view's index after start-up, and after ticks, is
// the one the viewer's own thread builds: the same entries, resume position,
// timer, end flag and messages, in the first pass, when the index fills up,
// when the pass runs out of time, and when a followed file is cut shorter.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/viewer/viewer_harness.h"

namespace {

// Lines of every kind, long ones cut at the capacity among them; more than
// a MiB, so that the workers are used.
std::string Text(int lines, int shift = 0) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    switch ((i + shift) % 6) {
      case 0: s += "line " + std::to_string(i) + "\n"; break;
      case 1: s += "crlf \xC3\xA9 " + std::to_string(i) + "\r\n"; break;
      case 2: s += std::string(2046 + i % 7, 'x') + "\r\n"; break;
      case 3: s += std::string("a\rb\0c\n", 6); break;
      case 4: s += "\n"; break;
      case 5: s += std::string(5000 + i % 11, 'y') + "\xF0\x9F\x98\x80\n"; break;
    }
  }
  return s + "last line without its end";
}

struct Outcome {
  std::vector<ULONGLONG> entries;
  ULONGLONG next = 0;
  bool timer = false;
  BOOL atEnd = FALSE;
  std::vector<std::u16string> messages;
  ULONGLONG fromWorkers = 0;
};

Outcome Record(ViewerHarness& h) {
  Outcome o;
  COrvelaView* v = h.view();
  for (UINT i = 0; i < v->m_lineIndex.Count(); ++i) o.entries.push_back(v->m_lineIndex.At(i));
  o.next = v->m_nextIndexPos;
  o.timer = v->m_nTimerId != 0;
  o.atEnd = v->m_bIndexAtEnd;
  o.messages = h.messageTexts();
  o.fromWorkers = v->m_indexFiller.TakenFromWorkers();
  return o;
}

void ExpectSame(const Outcome& one, const Outcome& many, const std::string& what) {
  EXPECT_EQ(many.entries, one.entries) << what;
  EXPECT_EQ(many.next, one.next) << what;
  EXPECT_EQ(many.timer, one.timer) << what;
  EXPECT_EQ(many.atEnd, one.atEnd) << what;
  EXPECT_EQ(many.messages, one.messages) << what;
  EXPECT_EQ(one.fromWorkers, 0u) << what;
  EXPECT_GT(many.fromWorkers, 0u) << what << ": the workers were not used";
}

struct Scenario {
  const char* name;
  const char* capacity;
  unsigned readCost;  // virtual ms a reading of the clock costs in the first pass
  unsigned ticksMs;   // virtual time given to the ticks afterwards
};

const Scenario kScenarios[] = {
    {"the first pass takes it all", "1000000", 0, 0},
    {"full in the first pass", "5000", 0, 0},
    {"full at one entry before the end", "0", 0, 0},  // capacity set below
    {"out of time, then ticks", "1000000", 20, 100000},
    {"out of time, full in a tick", "7000", 20, 100000},
};

Outcome StartUp(const Scenario& s, const std::string& threads, const std::string& text, std::size_t lines) {
  ViewerHarness h;
  const std::string capacity = std::string(s.capacity) == "0" ? std::to_string(lines - 1) : s.capacity;
  h.setSettings("[Alloc]\nMaxNumLines=" + capacity + "\n[Index]\nThreads=" + threads + "\n");
  const auto file = h.writeFile("t.txt", text);
  h.desktop().setReadCost(s.readCost);
  EXPECT_TRUE(h.start(Quote(file)));
  h.desktop().setReadCost(0);
  if (s.ticksMs) h.advance(s.ticksMs);
  return Record(h);
}

}  // namespace

TEST(ParallelIndexView, SameIndexAndMessagesWithOneThreadAndWithSeveral) {
  const std::string text = Text(6000);
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  std::size_t lines = 0;
  {
    ViewerHarness h;
    h.setSettings("[Alloc]\nMaxNumLines=1000000\n[Index]\nThreads=1\n");
    ASSERT_TRUE(h.start(Quote(h.writeFile("t.txt", text))));
    lines = h.view()->m_lineIndex.Count();
  }
  for (const Scenario& s : kScenarios) {
    const Outcome one = StartUp(s, "1", text, lines);
    for (const char* threads : {"2", "5"}) ExpectSame(one, StartUp(s, threads, text, lines), std::string(s.name) + ", " + threads + " threads");
  }
}

// Follow mode: a file cut shorter than what was indexed, and written again,
// is indexed again from its start; nothing found in the old text remains.
TEST(ParallelIndexView, AFollowedFileCutShorterIsIndexedAgain) {
  Outcome outcomes[2];
  const char* threads[] = {"1", "4"};
  std::vector<ULONGLONG> reference;
  for (int k = 0; k < 2; ++k) {
    ViewerHarness h;
    h.setSettings(std::string("[Alloc]\nMaxNumLines=1000000\n[View]\nFollow=1\n[Index]\nThreads=") + threads[k] + "\n");
    const auto file = h.writeFile("t.txt", Text(9000));
    // A clock that moves at every reading keeps the first pass's blocks at
    // one line: it runs out of time after a few MiB.
    h.desktop().setReadCost(1);
    ASSERT_TRUE(h.start(Quote(file)));
    h.desktop().setReadCost(0);
    const ULONGLONG indexed = h.view()->m_nextIndexPos;
    ASSERT_GT(indexed, orvela::viewer::IndexFiller::kLeastBytes + 1000);
    ASSERT_NE(h.view()->m_nTimerId, 0u);
    std::filesystem::resize_file(file, 0);
    h.appendToFile(file, Text(9000, 1).substr(0, indexed - 1000));
    h.advance(100000);
    outcomes[k] = Record(h);
    if (k == 0) {
      CTSMStdioFile f;
      ASSERT_TRUE(f.Open(CString::FromUtf8(file.string()), CFile::modeRead | CFile::shareDenyWrite));
      char16_t line[COrvelaView::kReadCapacity + 1];
      for (ULONGLONG p = 0; f.ReadString(line, COrvelaView::kReadCapacity); p = f.GetReadPosition())
        reference.push_back(p);
    }
  }
  EXPECT_EQ(outcomes[0].entries, reference);
  EXPECT_EQ(outcomes[1].entries, reference);
  EXPECT_EQ(outcomes[1].next, outcomes[0].next);
  EXPECT_EQ(outcomes[1].messages, outcomes[0].messages);
  EXPECT_GT(outcomes[1].fromWorkers, reference.size());  // both texts went through the workers
}

// Escape while the workers are still busy ends the viewer at once and
// normally: the workers are stopped and waited for.
TEST(ParallelIndexView, EscapeWhileWorkersRunEndsTheViewer) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=1000000\n[Index]\nThreads=4\n");
  const auto file = h.writeFile("t.txt", Text(9000));
  h.desktop().setReadCost(20);  // the first pass runs out of time after a few lines
  ASSERT_TRUE(h.start(Quote(file)));
  ASSERT_TRUE(h.view()->m_indexFiller.Running());
  ASSERT_NE(h.view()->m_nTimerId, 0u);
  h.key(0x1B);
  EXPECT_TRUE(h.ended());
  EXPECT_EQ(h.exitCode(), 0);
}

// An index that is full, whether before the first read (a capacity of 0) or
// in a tick, takes nothing more: no worker is left running behind it.
TEST(ParallelIndexView, AFullIndexLeavesNoWorkersRunning) {
  struct Full {
    const char* capacity;
    unsigned readCost;
  };
  for (const Full& f : {Full{"0", 0}, Full{"7000", 20}}) {
    ViewerHarness h;
    h.setSettings(std::string("[Alloc]\nMaxNumLines=") + f.capacity + "\n[Index]\nThreads=4\n");
    const auto file = h.writeFile("t.txt", Text(9000));
    h.desktop().setReadCost(f.readCost);
    ASSERT_TRUE(h.start(Quote(file)));
    h.desktop().setReadCost(0);
    h.advance(100000);
    EXPECT_EQ(h.view()->m_lineIndex.Count(), static_cast<UINT>(std::stoul(f.capacity))) << f.capacity;
    EXPECT_FALSE(h.view()->m_indexFiller.Running()) << f.capacity;
  }
}
