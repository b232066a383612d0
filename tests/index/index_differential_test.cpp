// The index built by skipping lines must be the one the ReadString loop
// builds, entry for entry, for every file: generated files aimed at the edges
// of the piece rules, in 8-bit text under a single-byte code page, under one
// whose control characters are not ASCII, and under UTF-8, and in UTF-16.
#include <fstream>

#include <gtest/gtest.h>

#include "tests/index/index_differential.h"
#include "tests/platform/test_files.h"
#include "textfile/line_scan.h"
#include "textfile/speed_ups.h"

using orvela::indexcheck::CompareFile;
using orvela::testing::CodePageScope;
using orvela::testing::TempDir;
using orvela::testing::Utf16Bytes;
using orvela::testing::Wide;

namespace {

struct FileCase {
  std::string name;
  std::string bytes;
};

std::string Rep(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string Rep(char c, std::size_t n) { return std::string(n, c); }

std::u16string Rep16(char16_t c, std::size_t n) { return std::u16string(n, c); }

std::vector<FileCase> EightBitFiles() {
  std::vector<FileCase> files = {
      {"empty", ""},
      {"one byte", "x"},
      {"one LF", "\n"},
      {"one CR", "\r"},
      {"one NUL", std::string(1, '\0')},
      {"CRs only", Rep('\r', 5)},
      {"CRs over many pieces", Rep('\r', 3000)},
      {"CR LF alone", "\r\n"},
      {"CR lines", Rep("\r\r\n", 50) + "\r"},
      {"NUL run inside a line", std::string("ab\0\0\0cd\nef\n", 11)},
      {"NULs only", Rep('\0', 5000)},
      {"NUL just before an LF", Rep('a', 100) + Rep('\0', 5) + "\nxyz\nlast\n"},
      {"NUL at a piece's end", Rep('a', 126) + std::string(1, '\0') + "\nb\n"},
      {"NUL lines", std::string("\0\n\0\n\0", 5)},
      {"NULs then LF", Rep('\0', 127) + "\nz\n"},
      {"NUL after a long run", Rep('a', 2100) + std::string(1, '\0') + "tail\nnext\n"},
      {"NUL run, no LF at the end", Rep("ab\0", 2000)},
      {"many CRs in a line", "a\rb\r\r\rc\n"},
      {"CR before every character", Rep("\ra", 3000) + "\n"},
      {"CRs near the capacity", Rep('a', 2040) + Rep('\r', 20) + "bc\nd\n"},
      {"a CR every ten characters", Rep("abcdefghi\r", 300) + "\n"},
      {"CR LF split after one piece", Rep('a', 126) + "\r\nnext\r\n"},
      {"CR LF ends a piece", Rep('a', 125) + "\r\nnext\r\n"},
      {"CR LF split after two pieces", Rep('a', 253) + "\r\n"},
      {"CR LF at the capacity", Rep('a', 2045) + "\r\nz\n"},
      {"CR LF beyond the capacity", Rep('a', 2046) + "\r\nz\n"},
      {"CRs beyond the capacity", Rep('a', 2047) + "\r\r\r\nz\n"},
      {"CR LF text", Rep("a line of text\r\n", 400)},
      {"high bytes", Rep('\xE9', 3000) + "\n\xFF\xFE\n"},
      {"tabs and controls", Rep("\t\x01\x0B\x0C\x1B x\n", 100)},
      {"the UTF-8 mark", "\xEF\xBB\xBFmarked\nline\n"},
      {"an invalid and cut sequence at the end", "x\xE4\xB8"},
      {"a four-byte character at the start", "\xF0\x9F\x98\x80tail\n"},
      {"accents over many pieces", Rep("\xC3\xA9", 3000) + "\nx\n"},
      {"CJK over many pieces", Rep("\xE4\xB8\xAD", 1000) + "\n"},
      {"emoji over many pieces", Rep("\xF0\x9F\x98\x80", 1100) + "\n"},
      {"mixed scripts with CRs", Rep("a\xC3\xA9\r\xE4\xB8\xAD\xF0\x9F\x98\x80z ", 300) + "\n"},
      {"stray continuation bytes", Rep('\x80', 2500) + "\n"},
  };
  files.push_back({"empty lines", Rep('\n', 5000)});
  files.push_back({"lines of one character", Rep("a\n", 4000)});
  // Lines whose LF ends them, or no longer can, near the capacity: a
  // sequence or a CR makes the bytes before the LF more than its characters.
  for (std::size_t bytes : {126, 127, 128, 129, 2043, 2044, 2045, 2046, 2047, 2048}) {
    const std::string n = std::to_string(bytes);
    files.push_back({"accented line of " + n + " bytes", std::string("\xC3\xA9").append(Rep('a', bytes - 2)) + "\nb\n"});
    files.push_back({"line of " + n + " bytes ending in an emoji", Rep('a', bytes - 4) + "\xF0\x9F\x98\x80\nb\n"});
    files.push_back({"line of " + n + " bytes with a CR", std::string("\r").append(Rep('a', bytes - 1)) + "\nb\n"});
  }
  for (std::size_t n : {126, 127, 128, 254, 2045, 2046, 2047, 2048, 4092, 4093, 5000}) {
    files.push_back({"line of " + std::to_string(n), Rep('a', n) + "\nb\n"});
    files.push_back({"last line of " + std::to_string(n), Rep('a', n)});
  }
  const char* sequences[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xE4\xB8", "\x80",
                             "\xED\xA0\x80"};
  for (std::size_t at : {124, 125, 126, 127, 2043, 2044, 2045, 2046}) {
    for (const char* seq : sequences) {
      files.push_back({"sequence at " + std::to_string(at),
                       Rep('a', at) + seq + Rep('b', 200) + "\ntail\n" + Rep('c', at) + seq});
    }
  }
  return files;
}

std::vector<FileCase> Utf16Files() {
  std::vector<FileCase> files = {
      {"mark only", "\xFF\xFE"},
      {"mark and one byte", "\xFF\xFE\x41"},
      {"short lines", Utf16Bytes(u"line one\nline two\r\n\n\r\rx")},
      {"without mark", Utf16Bytes(u"abc\ndef\r\n", false)},
      {"odd length", Utf16Bytes(u"abc\ndef\n") + "\x41"},
      {"odd length without mark", Utf16Bytes(u"abc\ndef", false) + "\x41"},
      {"odd byte after a long line", Utf16Bytes(Rep16(u'a', 3000)) + "\x0A"},
      {"NUL units", Utf16Bytes(std::u16string(u"ab\0\0cd\nef\n", 10))},
      {"NUL just before an LF", Utf16Bytes(Rep16(u'a', 50) + u'\0' + u"\nxyz\n")},
      {"LF byte inside a unit", Utf16Bytes(u"a\u010Ab\u0A0Ac\n\u0D0D\u0D00\n")},
      {"CRs only", Utf16Bytes(Rep16(u'\r', 5000))},
      {"CR LF split at the capacity", Utf16Bytes(Rep16(u'a', 2045) + u"\r\nz\n")},
      {"CRs beyond the capacity", Utf16Bytes(Rep16(u'a', 2046) + u"\r\r\r\nz\n")},
      {"CR before every character", Utf16Bytes(Rep16(u'\r', 1) + [] {
         std::u16string s;
         for (int i = 0; i < 3000; ++i) s += u"\ra";
         return s;
       }() + u"\n")},
      {"surrogate pairs", Utf16Bytes([] {
         std::u16string s;
         for (int i = 0; i < 1500; ++i) s += u"\U0001F600";
         return s + u"\n";
       }())},
      {"empty lines", Utf16Bytes(Rep16(u'\n', 3000))},
      {"first lines grow the chunk", Utf16Bytes(u"1\n2\n3\n4\n5\n6\n7\n" + Rep16(u'x', 3000) + u"\n8\n")},
  };
  for (std::size_t n : {127, 128, 255, 256, 2045, 2046, 2047, 2048, 4093, 5000}) {
    files.push_back({"line of " + std::to_string(n), Utf16Bytes(Rep16(u'a', n) + u"\nb\n")});
    files.push_back({"last line of " + std::to_string(n), Utf16Bytes(Rep16(u'a', n))});
    files.push_back({"line of " + std::to_string(n) + " after long lines",
                     Utf16Bytes(Rep16(u'z', 5000) + u"\n" + Rep16(u'a', n) + u"\nb\n")});
  }
  return files;
}

// A large file of random lines: lengths from 0 to 6000, mostly text, with
// CRs, now and then a NUL, high bytes and UTF-8 sequences whole, cut and
// broken.
std::string RandomMix(std::uint64_t seed, std::size_t size) {
  orvela::indexcheck::Steps r(seed);
  static const char* pieces[] = {"\r", "\r\n", "\t", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                 "\xE4\xB8", "\x80", "\xFF"};
  std::string out;
  while (out.size() < size) {
    const std::size_t shape = r.Below(100);
    const std::size_t length = shape < 80 ? 20 + r.Below(100) : shape < 95 ? r.Below(20) : r.Below(6000);
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t pick = r.Below(1000);
      if (pick < 30)
        out += pieces[r.Below(std::size(pieces))];
      else if (pick == 30)
        out += '\0';
      else
        out += static_cast<char>('a' + r.Below(26));
    }
    out += '\n';
  }
  return out;
}

std::string RandomMix16(std::uint64_t seed, std::size_t units) {
  orvela::indexcheck::Steps r(seed);
  static const char16_t special[] = {u'\r', u'\t', 0x010A, 0x0A0D, 0xD83D, 0xDE00, 0x4E2D, 0xFFFF};
  std::u16string out;
  while (out.size() < units) {
    const std::size_t shape = r.Below(100);
    const std::size_t length = shape < 80 ? 20 + r.Below(100) : shape < 95 ? r.Below(20) : r.Below(6000);
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t pick = r.Below(1000);
      if (pick < 30)
        out += special[r.Below(std::size(special))];
      else if (pick == 30)
        out += u'\0';
      else
        out += static_cast<char16_t>(u'a' + r.Below(26));
    }
    out += u'\n';
  }
  return Utf16Bytes(out) + (seed % 2 ? "\x41" : "");
}

const UINT kCapacities[] = {2047, 1, 2, 3, 4, 5, 127, 128, 129, 300, 4096};

void ExpectSameIndex(const std::vector<FileCase>& files, const std::vector<UINT>& capacities,
                     const char* codePage) {
  CodePageScope scope(codePage);
  TempDir dir;
  std::uint64_t seed = 1;
  for (const FileCase& f : files) {
    const CString path = Wide(dir.Write("case.txt", f.bytes));
    for (UINT nMax : capacities) {
      const std::string mismatch = CompareFile(path, nMax, ++seed);
      EXPECT_EQ(mismatch, "") << codePage << ", " << f.name;
    }
  }
}

}  // namespace

// One test per code page, so that they can run side by side.
class IndexDifferential : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexDifferential, EightBitFiles) {
  ExpectSameIndex(EightBitFiles(), {std::begin(kCapacities), std::end(kCapacities)}, GetParam());
}

TEST_P(IndexDifferential, LargeRandomMix) {
  ExpectSameIndex({{"8-bit mix", RandomMix(7, 3u << 19)}}, {2047, 3, 300}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(CodePages, IndexDifferential, ::testing::Values("UTF-8", "ISO-8859-1", "IBM037"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

TEST(IndexDifferentialUtf16, GeneratedFiles) {
  ExpectSameIndex(Utf16Files(), {std::begin(kCapacities), std::end(kCapacities)}, "UTF-8");
}

TEST(IndexDifferentialUtf16, LargeRandomMixes) {
  ExpectSameIndex({{"UTF-16 mix, odd length", RandomMix16(9, 3u << 18)},
                   {"UTF-16 mix", RandomMix16(10, 3u << 18)}},
                  {2047, 3, 300}, "UTF-8");
}

// Processors without AVX2 take the 16-byte path, and those with AVX2 but not
// AVX-512 the 32-byte one; on a processor that has more, each is held to
// here in turn, and must give the same index.
TEST(IndexDifferentialNarrowerVectors, GeneratedFilesAndMixes) {
  struct Path {
    const char* name;
    void (*hold)(bool);
    unsigned seed;
  };
  const Path paths[] = {{"16 bytes", orvela::textfile::UseSixteenByteVectorsOnly, 11},
                        {"32 bytes", orvela::textfile::UseAtMostThirtyTwoByteVectors, 14}};
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    struct Hold {
      void (*hold)(bool);
      explicit Hold(void (*h)(bool)) : hold(h) { hold(true); }
      ~Hold() { hold(false); }
    } hold(path.hold);
    ExpectSameIndex(EightBitFiles(), {2047, 3, 300}, "UTF-8");
    ExpectSameIndex(EightBitFiles(), {2047}, "ISO-8859-1");
    ExpectSameIndex(Utf16Files(), {2047, 300}, "UTF-8");
    ExpectSameIndex({{"8-bit mix", RandomMix(path.seed, 1u << 19)}}, {2047}, "UTF-8");
    ExpectSameIndex({{"UTF-16 mix, odd length", RandomMix16(path.seed + 2, 1u << 18)}}, {2047}, "UTF-8");
  }
}

// A chunk grown beyond the viewer's needs (by the settings reader's kind of
// request) changes how ReadString cuts pieces; skipping must follow.
TEST(IndexDifferentialChunk, AfterTheChunkHasGrown) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::vector<FileCase> files = {
      {"8-bit mix", RandomMix(11, 1u << 19)},
      {"UTF-16 mix", RandomMix16(12, 1u << 18)},
  };
  for (const FileCase& f : files) {
    const CString path = Wide(dir.Write("case.txt", f.bytes));
    for (UINT grownTo : {300u, 5000u}) {
      CTSMStdioFile r, s;
      ASSERT_TRUE(r.Open(path, orvela::indexcheck::kViewerFlags));
      ASSERT_TRUE(s.Open(path, orvela::indexcheck::kViewerFlags));
      BOOL ended = FALSE;
      r.ReadLinePiece(grownTo, ended);
      s.ReadLinePiece(grownTo, ended);
      ASSERT_EQ(r.m_chunk.GetSize(), s.m_chunk.GetSize());
      EXPECT_EQ(orvela::indexcheck::CompareCalls(r, s, 2047, f.name), "") << grownTo;
    }
  }
}

TEST(IndexDifferentialChunk, SkippingLeavesThePieceText) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("t.txt", "first\nsecond line\n" + Rep('x', 3000) + "\n")),
                     orvela::indexcheck::kViewerFlags));
  BOOL ended = FALSE;
  ASSERT_TRUE(f.ReadLinePiece(100, ended));
  ASSERT_EQ(f.m_strPiece, CString(u"first"));
  while (f.SkipLine(2047)) {
  }
  EXPECT_EQ(f.m_strPiece, CString(u"first"));
}

// The ticks go on at the end of the file and index what is appended; both
// ways must see the same lines, whatever the read window held before.
TEST(IndexDifferentialChunk, AFileThatGrows) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  struct Growth {
    std::string name, first, appended;
  };
  const Growth cases[] = {
      {"a last line completed", "one\ntwo\nthr", "ee\nfour\n"},
      {"CR then LF", Rep("x", 70000) + "\nend\r", "\nnext\n"},
      {"after a long line", Rep('a', 3000), Rep('b', 3000) + "\n"},
      {"UTF-8 sequence completed", "ab\xE4\xB8", "\xAD\ncd\n"},
      {"UTF-16 odd byte completed", Utf16Bytes(u"ab\ncd"), std::string("\x00", 1) + "e\0\n\0"},
  };
  for (const Growth& g : cases) {
    const std::string path = dir.Write("grow.txt", g.first);
    CTSMStdioFile r, s;
    ASSERT_TRUE(r.Open(Wide(path), orvela::indexcheck::kViewerFlags));
    ASSERT_TRUE(s.Open(Wide(path), orvela::indexcheck::kViewerFlags));
    EXPECT_EQ(orvela::indexcheck::CompareCalls(r, s, 2047, g.name + ", before"), "");
    // As a tick does: back to where the read that found the end began.
    const ULONGLONG resume = s.GetReadPosition();
    {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << g.appended;
    }
    for (CTSMStdioFile* f : {&r, &s}) f->Seek(static_cast<LONGLONG>(resume), CFile::begin);
    EXPECT_EQ(orvela::indexcheck::CompareCalls(r, s, 2047, g.name + ", after"), "");
  }
}

// The same files with the lines measured in a mapping of the file, which
// only files of 1 MiB or more take otherwise: the same index, entry for
// entry, as ReadString's.
class IndexDifferentialMapped : public ::testing::TestWithParam<int> {};

TEST_P(IndexDifferentialMapped, GeneratedFilesAndMixes) {
  struct Hold {
    Hold() { orvela::textfile::MapEvenSmallFiles(true); }
    ~Hold() { orvela::textfile::MapEvenSmallFiles(false); }
  } hold;
  switch (GetParam()) {
    case 0: ExpectSameIndex(EightBitFiles(), {2047, 1, 3, 128, 300}, "UTF-8"); break;
    case 1:
      ExpectSameIndex(EightBitFiles(), {2047, 3}, "ISO-8859-1");
      ExpectSameIndex(EightBitFiles(), {2047}, "IBM037");
      break;
    case 2: ExpectSameIndex(Utf16Files(), {2047, 2, 300}, "UTF-8"); break;
    default:
      ExpectSameIndex({{"8-bit mix", RandomMix(21, 1u << 19)}}, {2047, 3}, "UTF-8");
      ExpectSameIndex({{"UTF-16 mix, odd length", RandomMix16(23, 1u << 18)}}, {2047}, "UTF-8");
      break;
  }
}

std::string MappedSetName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"EightBitUtf8", "EightBitSingleByte", "Utf16", "Mixes"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Sets, IndexDifferentialMapped, ::testing::Values(0, 1, 2, 3), MappedSetName);

// Many workers on a file of short lines: with tiny segments they wait for a
// free slot most of the time and are woken a few at a time; with the sizes
// the workers choose, the index's memory is made resident well ahead of the
// entries. Either way the index is the one ReadString gives.
TEST(IndexDifferentialWorkers, ManyWorkersOnShortLines) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  orvela::indexcheck::Steps r(21);
  std::string text;
  while (text.size() < (3u << 20)) text += std::string(r.Below(10), static_cast<char>('a' + r.Below(26))) + "\n";
  const CString path = Wide(dir.Write("short.txt", text + "tail"));
  orvela::indexcheck::Index reference;
  {
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(path, orvela::indexcheck::kViewerFlags));
    reference = orvela::indexcheck::IndexByReadString(f, 2047, 1u << 22);
  }
  const orvela::viewer::ParallelIndexShape shapes[] = {{16, 4099, 0, 4096}, {16, 0, 0, 0}, {5, 0, 700, 0}};
  for (const auto& shape : shapes) {
    const std::string where = std::to_string(shape.threads) + " workers, segments of " +
                              std::to_string(shape.segmentBytes) + ", slots of " + std::to_string(shape.slotEntries);
    for (ULONGLONG budget : {ULONGLONG{256} << 10, ULONGLONG{1} << 30}) {
      CTSMStdioFile f;
      ASSERT_TRUE(f.Open(path, orvela::indexcheck::kViewerFlags));
      orvela::indexcheck::Index workers;
      ULONGLONG taken = 0;
      EXPECT_EQ(orvela::indexcheck::IndexByWorkers(f, 2047, 1u << 22, budget, shape, workers, taken), "") << where;
      EXPECT_EQ(orvela::indexcheck::CompareIndexes(reference, workers, where, false), "") << where;
      EXPECT_GT(taken, reference.entries.size() / 2) << where << ": the workers gave few entries";
    }
  }
}
