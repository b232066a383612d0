// Lines measured in a mapping of a file that is cut short meanwhile: no
// crash, whatever happens to the file, and the entries are those the read
// path gives on what the file then holds.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/index/index_differential.h"
#include "tests/platform/test_files.h"
#include "textfile/speed_ups.h"
#include "viewer/index_filling.h"

using orvela::indexcheck::CompareIndexes;
using orvela::indexcheck::Index;
using orvela::indexcheck::IndexByReadString;
using orvela::indexcheck::IndexBySkipLines;
using orvela::indexcheck::kViewerFlags;
using orvela::testing::CodePageScope;
using orvela::testing::TempDir;
using orvela::testing::Wide;

namespace {

constexpr std::size_t kPage = 4096;

// Lines of 1 to 150 characters, some with CRs; `bytes` long, the last page
// nearly full so that a cut inside it leaves room for a long run there.
std::string Lines(std::size_t bytes) {
  orvela::indexcheck::Steps r(3);
  std::string out;
  while (out.size() < bytes) {
    const std::size_t length = 1 + r.Below(150);
    for (std::size_t i = 0; i < length; ++i) out += r.Below(40) == 0 ? '\r' : static_cast<char>('a' + r.Below(26));
    out += '\n';
  }
  out.resize(bytes);
  return out;
}

// The index from pos on by ReadString, on a fresh object, as the file is now.
Index ReadPathFrom(const CString& path, ULONGLONG pos, UINT nMax) {
  CTSMStdioFile r;
  if (!r.Open(path, kViewerFlags)) return {};
  r.Seek(static_cast<LONGLONG>(pos), CFile::begin);
  return IndexByReadString(r, nMax, 1u << 22);
}

struct Cut {
  const char* name;
  std::size_t length;  // what the file keeps
};

// The file the cuts are made in, and where they fall in it.
constexpr std::size_t kCutFileBytes = 600 * kPage + 4000;
const Cut kCuts[] = {
    {"inside a page, ahead of the scan", 400 * kPage + 123},
    {"on a page's edge", 300 * kPage},
    {"inside the last page, which then reads as zeros", kCutFileBytes - 3500},
    {"a byte off the end", kCutFileBytes - 1},
    {"behind the read position", 10 * kPage + 7},
    {"to nothing", 0},
};

TEST(MappedTruncation, AFileCutBetweenTheMappingAndTheScanGivesTheReadPathsEntries) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::string content = Lines(kCutFileBytes);
  const std::string path = dir.Write("cut.txt", content);
  for (const UINT nMax : {2047u, 3u}) {
    for (const Cut& cut : kCuts) {
      SCOPED_TRACE(std::string(cut.name) + ", capacity " + std::to_string(nMax));
      dir.Write("cut.txt", content);
      CTSMStdioFile f;
      ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
      // A first batch maps the file (1 MiB or more) and measures its start.
      ULONGLONG first[500];
      ASSERT_EQ(f.SkipLines(nMax, first, 500, ~0ULL).nLines, 500u);
      const ULONGLONG pos = f.GetReadPosition();
      ASSERT_GT(pos, 0u);
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut.length)), 0);
      // As the viewer's tick does on a file that became shorter: the read
      // window lets go of bytes the file no longer holds; the mapping stays.
      f.Seek(static_cast<LONGLONG>(pos), CFile::begin);
      const Index skipped = IndexBySkipLines(f, nMax, 1u << 22, 4096, ~0ULL);
      const Index reference = ReadPathFrom(Wide(path), pos, nMax);
      EXPECT_EQ(CompareIndexes(reference, skipped, cut.name, false), "");
    }
  }
}

// The mappings of the file in this process, from /proc/self/maps.
std::size_t MappingsOf(const std::string& path) {
  const std::string name = std::filesystem::canonical(path).string();
  std::ifstream maps("/proc/self/maps");
  std::size_t n = 0;
  for (std::string line; std::getline(maps, line);)
    if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) ++n;
  return n;
}

// Workers that scan the one mapping of a file when it is cut short under
// them, each stopped by the fault in its own thread: no crash, and the index
// holds the file's entries as they were up to where the workers stopped,
// then those the one-thread path finds in what the file holds now. Slots
// smaller than a segment's entries keep every worker inside its segment,
// waiting for the viewer's thread, so that none of them has finished a
// segment beyond the cut when it comes.
TEST(MappedTruncation, AFileCutWhileWorkersScanItsMapping) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::string content = Lines(kCutFileBytes);
  const std::string path = dir.Write("cut.txt", content);
  orvela::viewer::ParallelIndexShape shape;
  shape.threads = 4;
  shape.segmentBytes = 128 * 1024;  // 870 lines or more
  shape.slotEntries = 512;
  shape.windowBytes = 4096;
  for (const UINT nMax : {2047u, 3u}) {
    dir.Write("cut.txt", content);
    const Index original = ReadPathFrom(Wide(path), 0, nMax);
    for (const Cut& cut : kCuts) {
      SCOPED_TRACE(std::string(cut.name) + ", capacity " + std::to_string(nMax));
      dir.Write("cut.txt", content);
      CTSMStdioFile f;
      ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
      orvela::viewer::IndexFiller filler;
      bool started = false;
      std::size_t mapped = 0;
      const Index got = orvela::indexcheck::FillAndReadBack(f, 1u << 22, [&](orvela::viewer::LinePositions& positions) {
        if (!started) {
          filler.Start(f, nMax, 0, positions, shape, 0);
          started = true;
          EXPECT_TRUE(filler.Running());
        }
        // The viewer's thread takes the first 12 KiB (more than the cut
        // behind it keeps), then the file is cut.
        const CTSMStdioFile::SkippedLines batch = filler.Fill(f, positions, nMax, 12 * 1024);
        if (mapped == 0) {
          mapped = MappingsOf(path);
          EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut.length)), 0);
        }
        return batch;
      });
      EXPECT_EQ(mapped, 1u) << "the workers scan one mapping of the file";
      const std::size_t taken = static_cast<std::size_t>(filler.TakenFromWorkers());
      ASSERT_LT(taken, original.entries.size()) << "the workers stopped at the cut";
      ASSERT_LE(taken, got.entries.size());
      // The one-thread path went on where the workers stopped: behind the
      // last line they measured, as the file was (a line they measured
      // whole before the cut) or as it is (one the cut ends).
      const ULONGLONG resumed = taken < got.entries.size() ? got.entries[taken] : got.endOfFilePos;
      EXPECT_TRUE(resumed == original.entries[taken] || resumed == cut.length) << resumed;
      Index expected = ReadPathFrom(Wide(path), resumed, nMax);
      expected.entries.insert(expected.entries.begin(), original.entries.begin(), original.entries.begin() + taken);
      EXPECT_EQ(CompareIndexes(expected, got, cut.name, false), "");
    }
  }
}

// A writer cuts the file short and writes it whole again, over and over,
// while it is indexed again and again: never a crash, and the entries in
// order and within the file; once the writer stops, the read path's index
// of the whole file, every entry a line start.
TEST(MappedTruncation, AFileCutAndRestoredWhileItIsScannedInALoop) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::string content = Lines(1024 * kPage + 1000);
  const std::string path = dir.Write("shrinking.txt", content);
  std::vector<bool> lineStart(content.size() + 1, false);
  lineStart[0] = true;
  for (std::size_t i = 0; i < content.size(); ++i)
    if (content[i] == '\n') lineStart[i + 1] = true;

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    orvela::indexcheck::Steps r(5);
    for (int round = 0; !stop.load(); ++round) {
      (void)::ftruncate(fd, static_cast<off_t>(r.Below(content.size())));
      ::usleep(200);
      (void)::pwrite(fd, content.data(), content.size(), 0);
    }
    ::close(fd);
  });
  std::size_t scans = 0;
  for (; scans < 150; ++scans) {
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
    const Index index = IndexBySkipLines(f, 2047, 1u << 22, 4096, 256 * 1024);
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      // A piece of a line whose LF was cut away ends where the file did.
      const ULONGLONG e = index.entries[i];
      ASSERT_LE(e, content.size()) << "scan " << scans << ", entry " << i;
      if (i > 0) {
        ASSERT_GT(e, index.entries[i - 1]) << "scan " << scans << ", entry " << i;
      }
    }
  }
  stop = true;
  writer.join();
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(content.size())), 0);
  dir.Write("shrinking.txt", content);
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
  const Index skipped = IndexBySkipLines(f, 2047, 1u << 22, 4096, ~0ULL);
  EXPECT_EQ(CompareIndexes(ReadPathFrom(Wide(path), 0, 2047), skipped, "after the writer stopped", false), "");
  for (ULONGLONG e : skipped.entries) ASSERT_TRUE(lineStart[e]) << e;
}

}  // namespace
