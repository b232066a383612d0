// Reading the file in order while lines are skipped: the windows, which start
// a little before the position asked for, must be the file's bytes at their
// positions, and a file that grows or is cut short between batches must be
// indexed as it ends up.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/index/index_differential.h"
#include "tests/platform/test_files.h"
#include "textfile/speed_ups.h"

using orvela::indexcheck::CompareIndexes;
using orvela::indexcheck::Index;
using orvela::indexcheck::IndexByReadString;
using orvela::indexcheck::IndexBySkipLines;
using orvela::indexcheck::kViewerFlags;
using orvela::testing::CodePageScope;
using orvela::testing::TempDir;
using orvela::testing::Wide;

namespace {

// Lines of varied lengths, numbered so that no two windows look alike.
std::string Lines(std::size_t bytes, const std::string& tag) {
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i)
    out += tag + std::to_string(i) + std::string(i % 97, '.') + "\n";
  return out;
}

Index ReferenceIndex(const std::string& path) {
  CTSMStdioFile r;
  EXPECT_TRUE(r.Open(Wide(path), kViewerFlags));
  return IndexByReadString(r, 2047, 1u << 22);
}

}  // namespace

// The windows that skipping reads start up to 63 bytes before the position
// asked for (an even number in UTF-16, so that units stay whole): after
// every batch the window holds the file's bytes at its position, the read
// position lies inside it or at its end, and the index is the ReadString
// loop's, also from an odd position of a UTF-16 file. Batches of a few lines
// move the read position to every offset within a cache line.
TEST(ReadInOrder, TheWindowHoldsTheFilesBytesAtItsPosition) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  std::u16string wide;
  for (int i = 0; wide.size() < 200000; ++i) wide += std::u16string(static_cast<std::size_t>(i % 131), u'w') + u"\n";
  struct Case {
    std::string bytes;
    ULONGLONG from;
  };
  const Case cases[] = {{Lines(400000, "b"), 0},
                        {orvela::testing::Utf16Bytes(wide), 2},
                        {orvela::testing::Utf16Bytes(wide, false) + "x", 0},
                        {orvela::testing::Utf16Bytes(wide), 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string path = dir.Write("window.txt", c.bytes);
    CTSMStdioFile s;
    ASSERT_TRUE(s.Open(Wide(path), kViewerFlags));
    s.Seek(static_cast<LONGLONG>(c.from), CFile::begin);
    Index skipped;
    std::vector<ULONGLONG> batch(7);
    for (;;) {
      const auto got = s.SkipLines(2047, batch.data(), static_cast<UINT>(batch.size()), ~0ULL);
      skipped.entries.insert(skipped.entries.end(), batch.begin(), batch.begin() + got.nLines);
      if (s.m_nWindowBytes != 0) {
        ASSERT_LE(s.m_windowPos + s.m_nWindowBytes, c.bytes.size());
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(s.m_window.GetData()), s.m_nWindowBytes),
                  c.bytes.substr(s.m_windowPos, s.m_nWindowBytes));
        ASSERT_LE(s.m_windowPos, s.GetReadPosition());
      }
      if (got.bEndOfFile) {
        skipped.endOfFilePos = got.endOfFilePos;
        break;
      }
    }
    skipped.finalPos = s.GetReadPosition();
    skipped.chunk = s.m_chunk.GetSize();
    CTSMStdioFile r;
    ASSERT_TRUE(r.Open(Wide(path), kViewerFlags));
    r.Seek(static_cast<LONGLONG>(c.from), CFile::begin);
    EXPECT_EQ(CompareIndexes(IndexByReadString(r, 2047, 1u << 22), skipped, "window"), "");
  }
}

// As the viewer indexes: batches of lines, and between them the file grows
// by whole lines; a batch that meets the end resumes where the read that met
// it began, after a seek there, as a tick does.
TEST(ReadAhead, AGrowingFileIsIndexedAsItEndsUp) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::string path = dir.Write("grow.txt", Lines(300000, "a"));
  CTSMStdioFile s;
  ASSERT_TRUE(s.Open(Wide(path), kViewerFlags));
  Index skipped;
  std::vector<ULONGLONG> batch(5000);
  for (int round = 0; round < 6; ++round) {
    for (;;) {
      const auto got = s.SkipLines(2047, batch.data(), static_cast<UINT>(batch.size()), 100000);
      skipped.entries.insert(skipped.entries.end(), batch.begin(), batch.begin() + got.nLines);
      if (got.bEndOfFile) {
        s.Seek(static_cast<LONGLONG>(got.endOfFilePos), CFile::begin);
        break;
      }
    }
    std::ofstream(path, std::ios::binary | std::ios::app) << Lines(70000 + 20000 * round, std::string("r").append(std::to_string(round)));
  }
  for (;;) {
    const auto got = s.SkipLines(2047, batch.data(), static_cast<UINT>(batch.size()), ~0ULL);
    skipped.entries.insert(skipped.entries.end(), batch.begin(), batch.begin() + got.nLines);
    if (got.bEndOfFile) {
      skipped.endOfFilePos = got.endOfFilePos;
      break;
    }
  }
  skipped.finalPos = s.GetReadPosition();
  skipped.chunk = s.m_chunk.GetSize();
  EXPECT_EQ(CompareIndexes(ReferenceIndex(path), skipped, "grown"), "");
}

// A file cut short and written anew beyond the window being measured, between
// two batches: after the seek (as a tick makes), the old bytes are gone and
// the new ones are read.
TEST(ReadAhead, ASeekAfterTheFileChangedReadsItAnew) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::string path = dir.Write("cut.txt", Lines(900000, "old"));
  CTSMStdioFile s;
  ASSERT_TRUE(s.Open(Wide(path), kViewerFlags));
  std::vector<ULONGLONG> batch(3000);
  ASSERT_EQ(s.SkipLines(2047, batch.data(), static_cast<UINT>(batch.size()), ~0ULL).nLines, batch.size());
  const ULONGLONG resume = s.GetReadPosition();
  const ULONGLONG windowEnd = s.m_windowPos + s.m_nWindowBytes;
  ASSERT_LT(resume, windowEnd);
  std::filesystem::resize_file(path, windowEnd);
  std::ofstream(path, std::ios::binary | std::ios::app) << Lines(800000, "new");
  s.Seek(static_cast<LONGLONG>(resume), CFile::begin);
  const Index skipped = IndexBySkipLines(s, 2047, 1u << 22, 4096, ~0ULL);
  CTSMStdioFile r;
  ASSERT_TRUE(r.Open(Wide(path), kViewerFlags));
  r.Seek(static_cast<LONGLONG>(resume), CFile::begin);
  EXPECT_EQ(CompareIndexes(IndexByReadString(r, 2047, 1u << 22), skipped, "after the cut"), "");
}

// Each speed-up the benchmark can turn off changes only the time: with any of
// them off the index is the one ReadString gives.
TEST(SpeedUps, TurningOneOffLeavesTheIndexAsItWas) {
  TempDir dir;
  const std::string path = dir.Write("lines.txt", Lines(300000, "s") + std::string(3000, 'x') + "\r\nend");
  const Index reference = ReferenceIndex(path);
  const orvela::textfile::SpeedUps cases[] = {
      {false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
  for (const orvela::textfile::SpeedUps& on : cases) {
    SCOPED_TRACE(std::string("avx2 ") + (on.avx2 ? "on" : "off") + ", sequential advice " + (on.adviseSequential ? "on" : "off") +
                 ", whole blocks " + (on.wholeBlocks ? "on" : "off"));
    orvela::textfile::SetSpeedUps(on);
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
    EXPECT_EQ(CompareIndexes(reference, IndexBySkipLines(f, 2047, 1u << 22, 5000, 1u << 20), "switched"), "");
  }
  orvela::textfile::SetSpeedUps({});
}
