// The view's index, built in blocks by skipping lines, holds exactly the
// positions that the ReadString loop of the line index gives, in the first
// pass and in ticks, with the resume position of the ticks where the read
// that found the end began.
#include <gtest/gtest.h>

#include <vector>

#include "tests/viewer/viewer_harness.h"

namespace {


struct Reference {
  std::vector<ULONGLONG> entries;
  ULONGLONG endOfFilePos = 0;  // before the read that gave null
  ULONGLONG finalPos = 0;      // after it
};

Reference ReadStringLoop(const std::filesystem::path& path) {
  Reference r;
  CTSMStdioFile f;
  EXPECT_TRUE(f.Open(CString::FromUtf8(path.string()), CFile::modeRead | CFile::shareDenyWrite));
  char16_t line[COrvelaView::kReadCapacity + 1];
  for (;;) {
    const ULONGLONG p = f.GetReadPosition();
    if (!f.ReadString(line, COrvelaView::kReadCapacity)) {
      r.endOfFilePos = p;
      break;
    }
    r.entries.push_back(p);
  }
  r.finalPos = f.GetReadPosition();
  return r;
}

std::vector<ULONGLONG> Entries(COrvelaView* v) {
  std::vector<ULONGLONG> entries;
  for (UINT i = 0; i < v->m_lineIndex.Count(); ++i) entries.push_back(v->m_lineIndex.At(i));
  return entries;
}

// Short and long lines, CR LF, lone CRs, NULs, a last line of CRs only.
std::string MixedText(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    switch (i % 7) {
      case 0: s += "line " + std::to_string(i) + "\n"; break;
      case 1: s += "crlf " + std::to_string(i) + "\r\n"; break;
      case 2: s += std::string(2046 + i % 5, 'x') + "\n"; break;
      case 3: s += "a\rb\r\rc\n"; break;
      case 4: s += std::string("nul\0after\n", 10); break;
      case 5: s += "\n"; break;
      case 6: s += std::string(100 + i % 300, 'y') + "\r\n"; break;
    }
  }
  // The last read consumes the two CRs.
  return s + std::string(200, 'z') + "\nend\n\r\r";
}

}  // namespace

TEST(ViewerIndexEntries, FirstPassInBlocks) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=1000000\n");
  auto file = h.writeFile("t.txt", MixedText(30000));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  const Reference ref = ReadStringLoop(file);
  EXPECT_EQ(Entries(v), ref.entries);
  EXPECT_EQ(v->m_nextIndexPos, ref.finalPos);  // the first pass ends with the read position
  EXPECT_EQ(v->m_nTimerId, 0u);
}

TEST(ViewerIndexEntries, FirstPassStopsFull) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=5000\n");
  auto file = h.writeFile("t.txt", MixedText(30000));
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  const Reference ref = ReadStringLoop(file);
  ASSERT_EQ(v->m_lineIndex.Count(), 5000u);
  EXPECT_EQ(Entries(v), std::vector<ULONGLONG>(ref.entries.begin(), ref.entries.begin() + 5000));
  EXPECT_EQ(v->m_nextIndexPos, ref.entries[5000]);
  ASSERT_EQ(h.messageTexts().size(), 1u);
}

TEST(ViewerIndexEntries, TicksInBlocks) {
  ViewerHarness h;
  h.setSettings("[Alloc]\nMaxNumLines=1000000\n");
  auto file = h.writeFile("t.txt", MixedText(30000));
  // The first pass runs out of time after a few lines.
  h.desktop().setReadCost(20);
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  ASSERT_NE(v->m_nTimerId, 0u);
  const UINT first = v->m_lineIndex.Count();
  // Then ticks on a clock that moves only between them, so that their
  // blocks grow.
  h.desktop().setReadCost(0);
  h.advance(200);
  EXPECT_GT(v->m_lineIndex.Count(), first);
  h.advance(100000);
  const Reference ref = ReadStringLoop(file);
  EXPECT_EQ(Entries(v), ref.entries);
  // A tick resumes where the read that found the end began, here before the
  // last CRs, which that read consumed.
  EXPECT_EQ(v->m_nextIndexPos, ref.endOfFilePos);
  EXPECT_NE(ref.endOfFilePos, ref.finalPos);
  EXPECT_NE(v->m_nTimerId, 0u);
}
