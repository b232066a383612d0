// Reading a file into the page cache ahead of its readers: readers wait for
// their bytes and no longer, the filler keeps within its distance of them,
// and a file that ends early, or a stop, never leaves a reader waiting.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/page_cache.h"
#include "platform/page_cache_filler.h"
#include "tests/platform/test_files.h"

using orvela::platform::MostlyInPageCache;
using orvela::platform::PageCacheFiller;
using orvela::testing::EvictFromPageCache;
using orvela::testing::TempDir;

namespace {

constexpr std::uint64_t kStep = PageCacheFiller::kStepBytes;

struct OpenFile {
  explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

}  // namespace

TEST(PageCacheFiller, ReadsAnEvictedFileIntoTheCacheForItsReaders) {
  TempDir dir;
  const std::uint64_t size = 6 * kStep + 123;
  const std::string path = dir.Write("data.txt", std::string(size, 'x'));
  const bool evicted = EvictFromPageCache(path) < 0.1;
  OpenFile file(path);
  ASSERT_GE(file.fd, 0);
  if (evicted) {
    ASSERT_FALSE(MostlyInPageCache(file.fd, 0, size));
  }
  auto filler = PageCacheFiller::Start(file.fd, 0, size, size);
  ASSERT_TRUE(filler);
  filler->WaitFor(0, kStep + 1);
  EXPECT_GE(filler->Filled(), kStep + 1);
  filler->WaitFor(3, size);
  EXPECT_EQ(filler->Filled(), size);
  if (evicted) {
    EXPECT_TRUE(MostlyInPageCache(file.fd, 0, size));
  }
  // Past the range it fills, a reader does not wait.
  filler->WaitFor(1, size + kStep);
}

TEST(PageCacheFiller, KeepsWithinItsDistanceOfTheReaders) {
  TempDir dir;
  const std::uint64_t size = 16 * kStep;
  const std::string path = dir.Write("data.txt", std::string(size, 'y'));
  OpenFile file(path);
  ASSERT_GE(file.fd, 0);
  const std::uint64_t ahead = 2 * kStep;
  auto filler = PageCacheFiller::Start(file.fd, kStep, size, ahead);
  ASSERT_TRUE(filler);
  filler->WaitFor(0, kStep + ahead);
  // Whatever the time it is given, it starts no step at or beyond where
  // the readers are (the range's start) and its distance.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(filler->Filled(), kStep + ahead + kStep);
  EXPECT_FALSE(filler->Ended());
  // The readers come on: so does it, to the end.
  filler->Reached(size - ahead);
  filler->WaitFor(2, size);
  EXPECT_EQ(filler->Filled(), size);
}

TEST(PageCacheFiller, AFileEndingEarlyOrAStopLeavesNoReaderWaiting) {
  TempDir dir;
  const std::uint64_t size = 3 * kStep + 7;
  const std::string path = dir.Write("data.txt", std::string(size, 'z'));
  OpenFile file(path);
  ASSERT_GE(file.fd, 0);
  {
    // The range reaches beyond the file's end, as for a file cut short.
    auto filler = PageCacheFiller::Start(file.fd, 0, size + 10 * kStep, size + 10 * kStep);
    ASSERT_TRUE(filler);
    filler->WaitFor(0, size + 5 * kStep);
    EXPECT_TRUE(filler->Ended());
    EXPECT_EQ(filler->Filled(), size);
  }
  {
    // A reader waits for bytes beyond the filler's distance; Stop lets it go.
    auto filler = PageCacheFiller::Start(file.fd, 0, size, kStep);
    ASSERT_TRUE(filler);
    std::thread reader([&] { filler->WaitFor(1, size); });
    filler->WaitFor(0, kStep);
    filler->Stop();
    reader.join();
    EXPECT_TRUE(filler->Ended());
    EXPECT_LE(filler->Filled(), 2 * kStep);
  }
}
