// Searching a file's index: the entries found forward and backward, in slices
// or at once, are those a plain loop over ReadString finds, in every encoding.
#include <gtest/gtest.h>

#include "tests/platform/test_files.h"
#include "tests/search/indexed_file.h"
#include "textfile/line_scan.h"

using namespace orvela::testing;
using orvela::search::Pattern;
using orvela::search::PatternError;

namespace {

// Runs a table of small files through IndexedFile and compares entry numbers. An entry is one
// piece returned by ReadString, so a long line fills several entries and a match must lie within
// one of them. The code page is set before a file is opened, because opening already decodes the
// text to build the index. Further tests count the entries that had to be decoded, repeat the
// forward search with narrower vectors and check the step from byte position to entry.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

struct Case {
  const char* name;
  const char* charset;
  std::string bytes;
  std::u16string pattern;
  // Zero-based entry numbers in file order; the backward listing is turned round before it is
  // compared.
  std::vector<std::uint64_t> entries;
};

// 100-byte lines up to past the first read window, with the needle laid
// across the window's end at offset 65536.
std::string AcrossTheWindow() {
  std::string bytes;
  while (bytes.size() < 65536 - 100) bytes += Repeat('.', 99) + "\n";
  // The loop stops at 65500 bytes, which is 655 lines. Then 65536 - 3 - 65500 = 33 dots follow, so
  // the needle starts at 65533 with three bytes on each side of 65536, in entry 655.
  bytes += Repeat('.', 65536 - 3 - bytes.size()) + "needle" + Repeat('.', 20) + "\n";
  bytes += Repeat('.', 99) + "\n";
  return bytes;
}

std::vector<Case> Cases() {
  // The needle starts at character 3000 of the line. In the case that uses this, "a" is entry 0
  // and the line's first piece entry 1, so the match is expected in the second piece, entry 2.
  const std::string longLine = Repeat('x', 3000) + "needle" + Repeat('x', 1994) + "\n";
  // Here the needle takes characters 2043 to 2048 and the end of a piece cuts it in two, so
  // neither entry matches.
  const std::string acrossPieces = Repeat('x', 2043) + "needle" + Repeat('x', 100) + "\n";
  // Several rows fail if raw bytes are compared carelessly. The stray byte 80 is read as U+FFFD,
  // though the encoded form of U+FFFD is not in the file. U+6E00 and U+6500 contain the byte
  // values of n and e, but in the wrong half of their units. A CR inside "needle" disappears on
  // reading, so the word still matches.
  return {
      {"literal", "UTF-8", "alpha\nbeta needle\ngamma\nneedle again\n", u"needle", {1, 3}},
      {"smart case: no capital", "UTF-8", "needle\nNEEDLE\nNeedle\n", u"needle", {0, 1, 2}},
      {"smart case: a capital", "UTF-8", "needle\nNEEDLE\nNeedle\n", u"Needle", {2}},
      {"not found", "UTF-8", "alpha\nbeta\n", u"needle", {}},
      {"empty file", "UTF-8", "", u"needle", {}},
      {"last line without LF", "UTF-8", "a\nneedle", u"needle", {1}},
      {"a CR inside the line is not shown", "UTF-8", "ne\redle\nneedle\r\n", u"needle", {0, 1}},
      {"a NUL is a character", "UTF-8", std::string("xa\0needle\nb\0\n", 14), u"needle", {0}},
      {"CR LF lines", "UTF-8", "a\r\nneedle\r\nb\r\n", u"needle", {1}},
      {"a match in a continuation piece", "UTF-8", "a\n" + longLine, u"needle", {2}},
      {"no match across two pieces", "UTF-8", acrossPieces, u"needle", {}},
      {"across the read window's end", "UTF-8", AcrossTheWindow(), u"needle", {655}},
      {"no match across two lines", "UTF-8", "nee\ndle\n", u"needle", {}},
      {"UTF-8 multi-byte", "UTF-8", "caf\xC3\xA9 cr\xC3\xA8me\nCAF\xC3\x89\n", u"caf\u00e9", {0, 1}},
      {"UTF-8 multi-byte with a capital", "UTF-8", "caf\xC3\xA9\nCAF\xC3\x89\n", u"CAF\u00c9", {1}},
      {"UTF-8 beyond the BMP", "UTF-8", "a\xF0\x9F\x98\x80z\nb\n", u"\U0001F600z", {0}},
      {"UTF-8 bytes that form no character", "UTF-8", "a\x80z\naz\n", u"a\uFFFDz", {0}},
      {"UTF-16", "UTF-8", Utf16Bytes(u"one\ntwo NEEDLE\nthree\n"), u"needle", {1}},
      {"UTF-16 units are not bytes", "UTF-8", Utf16Bytes(u"x\u6e00\u6500\ny\n"), u"ne", {}},
      {"UTF-16 with a CR", "UTF-8", Utf16Bytes(u"ne\redle\r\nz\n"), u"needle", {0}},
      {"8-bit code page", "CP1251", "\xCF\xD0\xC8\xC2\xC5\xD2\nx\n\xEF\xF0\xE8\n", u"\u043f\u0440\u0438", {0, 2}},
      {"8-bit code page, capital", "CP1251", "\xCF\xD0\xC8\n\xEF\xF0\xE8\n", u"\u041f\u0420\u0418", {0}},
      {"expression with a literal", "UTF-8", "ERROR 12\nERROR 1234\nerror 1234\n", u"re:ERROR [0-9]{4}", {1}},
      {"expression without one", "UTF-8", "a1\nb22\nc333\n", u"re:[0-9]{2}", {1, 2}},
      {"caseless expression", "UTF-8", "Error 7\nERROR 8\nwarn\n", u"re:error \\d", {0, 1}},
      {"expression in UTF-16", "UTF-8", Utf16Bytes(u"\u00e9t\u00e9 1\nhiver\n"), u"re:^\u00e9t.", {0}},
  };
}

std::unique_ptr<Pattern> Compiled(const std::u16string& typed) {
  PatternError error;
  return Pattern::Compile(typed, error);
}

}  // namespace

TEST(FileSearch, FindsTheEntriesThatReadingFinds) {
  TempDir dir;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    CodePageScope scope(c.charset);
    IndexedFile f;
    ASSERT_TRUE(f.Open(dir.Write("case.txt", c.bytes)));
    auto pattern = Compiled(c.pattern);
    ASSERT_TRUE(pattern);
    // Checks the table against the plain reader first, so a wrong expectation shows up here and
    // not as an error of the search.
    EXPECT_EQ(f.MatchesByReading(*pattern), c.entries);
    EXPECT_EQ(f.MatchesForward(*pattern), c.entries);
    EXPECT_EQ(f.MatchesBackward(*pattern), c.entries);
    // In slices of a few bytes, each call going on where the last stopped.
    EXPECT_EQ(f.MatchesForward(*pattern, 7), c.entries);
    // An unfinished call hands back where to go on: a byte position from Forward, an entry number
    // from Backward.
    EXPECT_EQ(f.MatchesBackward(*pattern, 7), c.entries);
  }
}

TEST(FileSearch, ReadsOnlyTheLinesWhoseBytesFit) {
  // 20000 lines, one of them with the needle: a literal and an expression
  // with a literal read that one line as text, and no other.
  TempDir dir;
  CodePageScope scope("UTF-8");
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "2026-12-18 line " + std::to_string(i) + " INFO all is well\n";
  bytes += "2026-12-18 ERROR 4711 disk full\n";
  IndexedFile f;
  ASSERT_TRUE(f.Open(dir.Write("log.txt", bytes)));
  for (const std::u16string typed : {u"disk full", u"ERROR 4711", u"re:ERROR [0-9]{4}", u"re:error \\d+ disk"}) {
    auto pattern = Compiled(typed);
    ASSERT_TRUE(pattern);
    // The loop above made entries 0 to 19999, so the line with the needle is entry 20000.
    EXPECT_EQ(f.MatchesForward(*pattern), std::vector<std::uint64_t>{20000});
    // The count covers the whole listing: the other 20000 entries were ruled out without being
    // read as text.
    EXPECT_EQ(f.entriesRead, 1u);
  }
}

TEST(FileSearch, SixteenByteVectorsFindTheSame) {
  TempDir dir;
  orvela::textfile::UseSixteenByteVectorsOnly(true);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    CodePageScope scope(c.charset);
    IndexedFile f;
    ASSERT_TRUE(f.Open(dir.Write("case.txt", c.bytes)));
    auto pattern = Compiled(c.pattern);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(f.MatchesForward(*pattern), c.entries);
  }
  // The setting outlasts this test, so it is switched off again for those that follow.
  orvela::textfile::UseSixteenByteVectorsOnly(false);
}

TEST(FileSearch, EntryOfABytePosition) {
  VectorStarts starts;
  // Entry 2 has no bytes: it starts at 20, as entry 3 does. Position 20 belongs to the last entry
  // that starts at or before it, entry 3, and a position far past the last start, such as 1000,
  // stays in entry 4.
  starts.positions = {0, 10, 20, 20, 35};
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 3},
                                                           {34, 3}, {35, 4}, {1000, 4}};
  for (const auto& [pos, entry] : cases) EXPECT_EQ(orvela::search::EntryAt(starts, pos), entry) << pos;
}
