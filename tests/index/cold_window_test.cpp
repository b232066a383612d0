// The workers' read window follows where the file is: the usual one for a file
// in the page cache, a larger one for a file read from the disk, which is then
// cut into segments of one window each; either way the same entries as one
// thread finds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The entries the workers find, taken as the viewer takes them; the window
// they read with and the segments they took.
std::vector<std::uint64_t> Workers(const std::string& path, UINT& window, std::uint64_t& segments) {
  CTSMStdioFile f;
  EXPECT_TRUE(f.Open(Wide(path), kFlags));
  LinePositions index;
  EXPECT_TRUE(index.Reserve(1 << 20));
  orvela::viewer::ParallelIndexShape shape;
  shape.threads = 2;
  auto job = ParallelIndex::Start(f, kMax, 0, f.GetLength(), shape, &index, 0);
  if (!job) return {};
  window = job->WindowBytes();
  while (!job->Take(index, 1 << 20).finished) {
  }
  segments = job->Segments();
  std::vector<std::uint64_t> out;
  for (std::uint32_t i = 0; i < index.Count(); ++i) out.push_back(index.At(i));
  return out;
}

}  // namespace

TEST(ColdWindow, LargerForAFileNotInThePageCacheWithTheSameEntries) {
  TempDir dir;
  const std::string path = dir.Write("log.txt", Lines(6 << 20));
  ASSERT_EQ(ReadAll(path).size() > 0, true);
  const std::vector<std::uint64_t> reference = OneThread(path);
  ASSERT_GT(reference.size(), 100000u);
  UINT window = 0;
  std::uint64_t segments = 0;
  EXPECT_EQ(Workers(path, window, segments), reference);
  EXPECT_EQ(window, ParallelIndex::kWindowBytes);
  // From the page cache, about four a worker: fewer than the file has windows.
  const std::uint64_t windows = ReadAll(path).size() / ParallelIndex::kColdWindowBytes;
  EXPECT_LT(segments, windows);
  if (EvictFromPageCache(path) > 0.1) GTEST_SKIP() << "the file system keeps the file in memory";
  window = 0;
  EXPECT_EQ(Workers(path, window, segments), reference);
  EXPECT_EQ(window, ParallelIndex::kColdWindowBytes);
  // From the disk the workers read side by side, one window each.
  EXPECT_GE(segments, windows);
}
