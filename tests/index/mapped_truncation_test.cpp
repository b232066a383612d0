// Lines measured in a mapping of a file that is cut short meanwhile: no
// crash, whatever happens to the file, and the entries are those the read
// path gives on what the file then holds.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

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

TEST(MappedTruncation, AFileCutBetweenTheMappingAndTheScanGivesTheReadPathsEntries) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  const std::size_t bytes = 600 * kPage + 4000;
  const std::string content = Lines(bytes);
  const std::string path = dir.Write("cut.txt", content);
  const Cut cuts[] = {
      {"inside a page, ahead of the scan", 400 * kPage + 123},
      {"on a page's edge", 300 * kPage},
      {"inside the last page, which then reads as zeros", bytes - 3500},
      {"a byte off the end", bytes - 1},
      {"behind the read position", 10 * kPage + 7},
      {"to nothing", 0},
  };
  for (const UINT nMax : {2047u, 3u}) {
    for (const Cut& cut : cuts) {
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
