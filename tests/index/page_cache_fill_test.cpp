// The workers of a file that the page cache does not hold wait for a filler
// to read it in, as one stream; those of a file in the cache read it
// themselves. Either way they find the same entries as one thread.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/page_cache.h"
#include "tests/platform/test_files.h"
#include "textfile/tsm_stdio_file.h"
#include "viewer/line_positions.h"
#include "viewer/parallel_index.h"

using namespace orvela::testing;
using orvela::viewer::LinePositions;
using orvela::viewer::ParallelIndex;

namespace {

constexpr UINT kMax = 2048;
constexpr UINT kFlags = CFile::modeRead | CFile::shareDenyWrite;

std::string Lines(std::size_t bytes) {
  std::string s;
  for (unsigned i = 0; s.size() < bytes; ++i)
    s += std::string(i % 97, 'a' + i % 26) + (i % 5 ? "\n" : "\r\n") + (i % 1013 == 0 ? std::string(5000, 'z') : "");
  return s + "\n";
}

std::vector<std::uint64_t> OneThread(const std::string& path) {
  CTSMStdioFile f;
  EXPECT_TRUE(f.Open(Wide(path), kFlags));
  std::vector<ULONGLONG> got(1 << 20);
  const auto r = f.SkipLines(kMax, got.data(), static_cast<UINT>(got.size()), ~0ULL);
  return {got.begin(), got.begin() + r.nLines};
}

// The entries the workers find, taken as the viewer takes them, and whether
// they waited for the page cache to be filled.
std::vector<std::uint64_t> Workers(const std::string& path, unsigned threads, bool& filled) {
  CTSMStdioFile f;
  EXPECT_TRUE(f.Open(Wide(path), kFlags));
  LinePositions index;
  EXPECT_TRUE(index.Reserve(1 << 20));
  orvela::viewer::ParallelIndexShape shape;
  shape.threads = threads;
  auto job = ParallelIndex::Start(f, kMax, 0, f.GetLength(), shape, &index, 0);
  if (!job) return {};
  filled = job->FillsPageCache();
  EXPECT_EQ(job->WindowBytes(), ParallelIndex::kWindowBytes);
  while (!job->Take(index, 1 << 20).finished) {
  }
  std::vector<std::uint64_t> out;
  for (std::uint32_t i = 0; i < index.Count(); ++i) out.push_back(index.At(i));
  return out;
}

}  // namespace

TEST(PageCacheFill, OnlyForAFileNotInTheCacheWithTheSameEntries) {
  TempDir dir;
  const std::string path = dir.Write("log.txt", Lines(6 << 20));
  const std::uint64_t size = ReadAll(path).size();
  const std::vector<std::uint64_t> reference = OneThread(path);
  ASSERT_GT(reference.size(), 100000u);
  bool filled = true;
  EXPECT_EQ(Workers(path, 2, filled), reference);
  EXPECT_FALSE(filled);
  for (unsigned threads : {2u, 7u}) {
    if (EvictFromPageCache(path) > 0.1) GTEST_SKIP() << "the file system keeps the file in memory";
    filled = false;
    EXPECT_EQ(Workers(path, threads, filled), reference) << threads << " threads";
    EXPECT_TRUE(filled) << threads << " threads";
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(orvela::platform::MostlyInPageCache(fd, 0, size));
    close(fd);
  }
}
