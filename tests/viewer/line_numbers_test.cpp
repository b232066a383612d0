// Line numbers while the numbering table is filled lazily: the rows, the
// status line, go to and the gutter are right before the lines found are
// counted, while they are, and after; with long lines in pieces (8-bit,
// UTF-8, UTF-16), CR LF, an index still growing and a file cut shorter in
// follow mode. Small fixtures: the view counts only a few bytes at once here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/viewer/viewer_harness.h"
#include "textfile/line_scan.h"

namespace {

using testsupport::Utf16WithMark;

// Counts only this much where the page is composed, for one test.
class CountAtOnce {
 public:
  explicit CountAtOnce(ULONGLONG bytes) { COrvelaView::s_nCountAtOnceBytes = bytes; }
  ~CountAtOnce() { COrvelaView::s_nCountAtOnceBytes = COrvelaView::kCountAtOnceBytes; }
};

// The file's numbering worked out from its bytes and the view's entries:
// an entry starts a line when the unit before it is a line feed.
struct Reference {
  std::vector<ULONGLONG> lineOf;   // per entry
  std::vector<bool> starts;        // per entry
  ULONGLONG lines = 0;
};

Reference Expected(const std::filesystem::path& path, COrvelaView* v, UINT unit) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto lineFeedAt = [&](ULONGLONG p) {
    return unit == 1 ? bytes[p] == '\n' : bytes[p] == '\n' && bytes[p + 1] == 0;
  };
  Reference r;
  ULONGLONG line = 1, at = v->m_lineIndex.Count() > 0 ? v->m_lineIndex.At(0) : 0;
  for (UINT i = 0; i < v->m_lineIndex.Count(); ++i) {
    const ULONGLONG pos = v->m_lineIndex.At(i);
    for (; at < pos; at += unit) line += lineFeedAt(at) ? 1 : 0;
    r.lineOf.push_back(line);
    r.starts.push_back(i == 0 || lineFeedAt(pos - unit));
  }
  r.lines = r.lineOf.empty() ? 0 : r.lineOf.back();
  return r;
}

int Digits(ULONGLONG n) { return static_cast<int>(std::to_string(n).size()); }

constexpr const char* kNumbersAndStatus =
    "[ScreenPosition]\nHeight=158\n[View]\nStatusLine=1\nLineNumbers=1\n[Alloc]\nMaxNumLines=100000\n";

struct TextCase {
  const char* name;
  std::string bytes;
  UINT unit;
};

std::vector<TextCase> Texts() {
  std::string latin, utf8, crlf;
  std::u16string wide;
  for (int i = 0; i < 2500; ++i) {
    const bool longLine = i % 9 == 4;
    latin += (longLine ? std::string(5000, 'x') : "line " + std::to_string(i)) + "\n";
    std::string e;
    for (int k = 0; k < (longLine ? 3000 : 3); ++k) e += "\xC3\xA9";
    utf8 += e + std::to_string(i) + "\n";
    crlf += "row " + std::to_string(i) + (longLine ? std::string(2100, 'c') : std::string()) + "\r\n";
    wide += (longLine ? std::u16string(4100, u'w') : u"wide") + u"\n";
  }
  return {{"8-bit long lines", latin, 1},
          {"UTF-8 long lines", utf8, 1},
          {"UTF-16 long lines", Utf16WithMark(wide), 2},
          {"CR LF", crlf, 1}};
}

// The harness with these settings and the 8-bit text of long lines as t.txt.
std::filesystem::path WriteLongLines(ViewerHarness& h, const std::string& settings) {
  h.setSettings(settings);
  return h.writeFile("t.txt", Texts()[0].bytes);
}

// The viewer started on one text with the status line and numbers, counting
// little at once: its entries and their numbering.
struct StartedView {
  explicit StartedView(const TextCase& c) {
    const auto file = h.writeFile("t.txt", c.bytes);
    h.setSettings(kNumbersAndStatus);
    if (!h.start(Quote(file))) return;
    v = h.view();
    count = v->m_lineIndex.Count();
    ref = Expected(file, v, c.unit);
  }
  CountAtOnce small{64};
  ViewerHarness h;
  COrvelaView* v = nullptr;
  UINT count = 0;
  Reference ref;
};

// Each case counts with 32-byte vectors where the processor has them, and
// with 16-byte ones.
TEST(LazyNumbering, NumbersAreRightBeforeDuringAndAfterCounting) {
  for (const bool sixteen : {false, true}) {
    for (TextCase c : Texts()) {
      const std::string name = std::string(c.name) + (sixteen ? ", 16-byte vectors" : "");
      c.name = name.c_str();
      orvela::textfile::UseSixteenByteVectorsOnly(sixteen);
      StartedView started(c);
      ASSERT_NE(started.v, nullptr) << c.name;
      ViewerHarness& h = started.h;
      COrvelaView* v = started.v;
      const UINT count = started.count;
      const Reference& ref = started.ref;
      ASSERT_GT(count, 5 * CLineNumbers::kBlock) << c.name;
      ASSERT_GT(count, ref.lines) << c.name;  // pieces: entries and lines part ways

      // The first screen: numbered, the total left for later.
      EXPECT_FALSE(v->m_numbers.Covers(count)) << c.name;
      EXPECT_NE(v->m_nCountTimer, 0u) << c.name;
      EXPECT_EQ(v->m_strStatus.ToUtf8(), "t.txt  lines 1-" + std::to_string(ref.lineOf[9]) + "  0%  counting lines")
          << c.name;
      EXPECT_EQ(v->m_nGutterDigits, Digits(count)) << c.name;
      for (int r = 0; r < 10; ++r)
        EXPECT_EQ(v->m_rowLine[r], ref.starts[r] ? ref.lineOf[r] : 0) << c.name << " row " << r;

      // Numbers and go to, each filling the table only as far as it needs.
      for (UINT i : {1u, 255u, 256u, 257u, 700u, 1500u}) {
        EXPECT_EQ(v->m_numbers.LineOf(i, count), ref.lineOf[i]) << c.name << " entry " << i;
        EXPECT_FALSE(v->m_numbers.Covers(count)) << c.name << " entry " << i;
      }
      ULONGLONG shown[20];
      v->m_numbers.NumbersOf(600, 20, count, shown);
      for (UINT j = 0; j < 20; ++j) EXPECT_EQ(shown[j], ref.starts[600 + j] ? ref.lineOf[600 + j] : 0) << c.name;
      for (ULONGLONG n : std::vector<ULONGLONG>{2, 300, 1000, ref.lines}) {
        UINT entry = 0;
        ASSERT_TRUE(v->m_numbers.EntryOfLine(n, count, entry)) << c.name << " line " << n;
        EXPECT_EQ(ref.lineOf[entry], n) << c.name << " line " << n;
        EXPECT_TRUE(ref.starts[entry]) << c.name << " line " << n;
      }
      UINT none = 0;
      EXPECT_FALSE(v->m_numbers.EntryOfLine(ref.lines + 1, count, none)) << c.name;

      // The slices count the rest; the status line and the gutter then say it.
      h.advance(100);
      EXPECT_EQ(v->m_nCountTimer, 0u) << c.name;
      EXPECT_TRUE(v->m_numbers.Covers(count)) << c.name;
      EXPECT_EQ(v->m_strStatus.ToUtf8(),
                "t.txt  lines 1-" + std::to_string(ref.lineOf[9]) + " of " + std::to_string(ref.lines) + "  0%")
          << c.name;
      EXPECT_EQ(v->m_nGutterDigits, Digits(ref.lines)) << c.name;
      EXPECT_LE(v->m_numbers.MemoryBytes() * 100, 8ull * count) << c.name;
      orvela::textfile::UseSixteenByteVectorsOnly(false);
    }
  }
}

// Threads that count parts of a stretch each fill the table as one thread
// does, in steps of a budget and at once.
TEST(LazyNumbering, SeveralThreadsCountAsOneDoes) {
  for (const TextCase& c : Texts()) {
    for (const ULONGLONG step : {ULONGLONG{50000}, CLineNumbers::kWhole}) {
      StartedView started(c);
      ASSERT_NE(started.v, nullptr) << c.name;
      CLineNumbers& numbers = started.v->m_numbers;
      const UINT count = started.count;
      numbers.SetThreads(4, 4096);
      int steps = 0;
      while (!numbers.CatchUp(count, step)) ++steps;
      if (step != CLineNumbers::kWhole) {
        EXPECT_GT(steps, 3) << c.name;
      }
      for (UINT i = 0; i < count; ++i) {
        ASSERT_EQ(numbers.LineOf(i, count), started.ref.lineOf[i]) << c.name << " entry " << i;
      }
      EXPECT_EQ(numbers.LinesFound(count), started.ref.lines) << c.name;
    }
  }
}

TEST(LazyNumbering, TheLastPageIsNumberedAtOnceAndTheTotalWithIt) {
  CountAtOnce small(64);
  ViewerHarness h;
  const auto file = WriteLongLines(h, kNumbersAndStatus);
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  const Reference ref = Expected(file, v, 1);
  h.key(0x23);  // End: its rows need the table to the end, which gives the total
  const UINT top = static_cast<UINT>(v->m_nTopLine);
  for (UINT r = 0; r < 10; ++r) EXPECT_EQ(v->m_rowLine[r], ref.starts[top + r] ? ref.lineOf[top + r] : 0) << r;
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "t.txt  lines " + std::to_string(ref.lineOf[top]) + "-" +
                                         std::to_string(ref.lines) + " of " + std::to_string(ref.lines) + "  100%");
}

TEST(LazyNumbering, AFileNotYetFullyIndexed) {
  CountAtOnce small(64);
  ViewerHarness h;
  const auto file = WriteLongLines(h, kNumbersAndStatus);
  h.desktop().setReadCost(50);  // a first pass of about 40 batches
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  ASSERT_NE(v->m_nTimerId, 0u);
  EXPECT_NE(v->m_strStatus.ToUtf8().find("indexing"), std::string::npos) << v->m_strStatus.ToUtf8();
  h.desktop().setReadCost(0);
  // Ticks and counting slices take turns until both are done.
  for (int k = 0; k < 200 && (!v->m_bIndexAtEnd || v->m_nCountTimer != 0); ++k) h.advance(200);
  ASSERT_TRUE(v->m_bIndexAtEnd);
  h.advance(200);
  const Reference ref = Expected(file, v, 1);
  EXPECT_EQ(v->m_numbers.LinesFound(v->m_lineIndex.Count()), 2500u);
  EXPECT_EQ(ref.lines, 2500u);
  h.type(":2000");
  h.key(0x0D);
  const UINT top = static_cast<UINT>(v->m_nTopLine);
  EXPECT_EQ(ref.lineOf[top], 2000u);
  EXPECT_TRUE(ref.starts[top]);
  EXPECT_EQ(v->m_rowLine[0], 2000u);
  EXPECT_NE(v->m_strStatus.ToUtf8().find("lines 2000-"), std::string::npos) << v->m_strStatus.ToUtf8();
  EXPECT_NE(v->m_strStatus.ToUtf8().find(" of 2500  "), std::string::npos) << v->m_strStatus.ToUtf8();
}

TEST(LazyNumbering, AFileCutShorterInFollowModeIsNumberedAgain) {
  CountAtOnce small(64);
  ViewerHarness h;
  const auto file = WriteLongLines(
      h, "[ScreenPosition]\nHeight=158\n[View]\nStatusLine=1\nLineNumbers=1\nFollow=1\n[Alloc]\nMaxNumLines=100000\n");
  ASSERT_TRUE(h.start(Quote(file)));
  COrvelaView* v = h.view();
  ASSERT_TRUE(v->m_bFollow);
  // Follow mode shows the last page, whose numbers need the whole table:
  // cut, the table is begun again with the index, and grows with it.
  h.writeFile("t.txt", NumberedLines(3, "new "));
  h.advance(200);
  EXPECT_EQ(v->m_lineIndex.Count(), 3u);
  EXPECT_EQ(v->m_rowLine[0], 1u);
  EXPECT_EQ(v->m_rowLine[2], 3u);
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "t.txt  lines 1-3 of 3  100%  follow");
  h.appendToFile(file, Texts()[0].bytes);
  for (int k = 0; k < 20 && (v->m_lineIndex.Count() == 3 || v->m_nCountTimer != 0); ++k) h.advance(200);
  const Reference ref = Expected(file, v, 1);
  EXPECT_EQ(ref.lines, 2503u);
  EXPECT_EQ(v->m_numbers.LinesFound(v->m_lineIndex.Count()), 2503u);
  const UINT top = static_cast<UINT>(v->m_nTopLine);
  for (UINT r = 0; r < 10; ++r) EXPECT_EQ(v->m_rowLine[r], ref.starts[top + r] ? ref.lineOf[top + r] : 0) << r;
  EXPECT_EQ(v->m_strStatus.ToUtf8(), "t.txt  lines " + std::to_string(ref.lineOf[top]) + "-2503 of 2503  100%  follow");
}

// A last line without its line end is an entry as it stands; once a writer
// adds to it, it is read again from its start, so what was added stays in that
// line (one entry, one number) whether it comes with its line end or in steps,
// in 8-bit text and in UTF-16, with or without follow mode.
TEST(LazyNumbering, ALastLineContinuedByAWriterIsOneLine) {
  auto utf16 = [](const std::u16string& text) { return Utf16WithMark(text).substr(2); };
  struct Case {
    const char* name;
    bool follow;
    std::string start;
    std::vector<std::string> steps;  // appended one tick apart
  };
  const std::vector<Case> cases = {
      {"line end at once", true, NumberedLines(12) + "half", {" done\nline 13\n"}},
      {"in steps", true, NumberedLines(12) + "half", {" do", "ne", "\nline 13\n"}},
      {"CR before its LF", true, NumberedLines(12) + "half", {" done\r", "\nline 13\r\n"}},
      {"without follow mode", false, NumberedLines(12) + "half", {" do", "ne\nline 13\n"}},
      {"UTF-16", true, Utf16WithMark(u"line 0\nline 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\n"
                                     u"line 8\nline 9\nline 10\nline 11\nhalf"),
       {utf16(u" do"), utf16(u"ne\nline 13\n")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerHarness h;
    h.setSettings(std::string("[ScreenPosition]\nHeight=158\n[View]\nStatusLine=1\nLineNumbers=1\n") +
                  (c.follow ? "Follow=1\n" : ""));
    auto file = h.writeFile("t.txt", c.start);
    ASSERT_TRUE(h.start(Quote(file)));
    COrvelaView* v = h.view();
    ASSERT_EQ(v->m_lineIndex.Count(), 13u);
    // Without follow mode the ticks run only for a file the first pass did
    // not finish; F starts them here, and Up leaves follow mode at once.
    if (!c.follow) {
      h.type("F");
      h.key(0x26);
    }
    for (const std::string& step : c.steps) {
      h.appendToFile(file, step);
      h.advance(200);
    }
    EXPECT_EQ(v->m_lineIndex.Count(), 14u);
    if (!c.follow) h.key(0x23);  // End: only follow mode composes in a tick
    EXPECT_EQ(h.row(8), "half done");
    EXPECT_EQ(h.row(9), "line 13");
    EXPECT_EQ(v->m_rowLine[8], 13u);
    EXPECT_EQ(v->m_rowLine[9], 14u);
    EXPECT_EQ(v->m_strStatus.ToUtf8(), std::string("t.txt  lines 5-14 of 14  100%") + (c.follow ? "  follow" : ""));
  }
}

}  // namespace
