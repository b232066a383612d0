// Whether the page cache holds a file, asked without reading it.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/page_cache.h"
#include "tests/platform/test_files.h"

using orvela::platform::MostlyInPageCache;
using orvela::testing::EvictFromPageCache;
using orvela::testing::ReadAll;
using orvela::testing::TempDir;

TEST(PageCache, AFileJustReadIsHeldAndAnEvictedOneIsNot) {
  TempDir dir;
  const std::uint64_t size = 4 << 20;
  const std::string path = dir.Write("data.txt", std::string(size, 'x'));
  ASSERT_EQ(ReadAll(path).size(), size);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(MostlyInPageCache(fd, 0, size));
  EXPECT_TRUE(MostlyInPageCache(fd, 12345, size - 1, 3));
  if (EvictFromPageCache(path) > 0.1) {
    close(fd);
    GTEST_SKIP() << "the file system keeps the file in memory";
  }
  EXPECT_FALSE(MostlyInPageCache(fd, 0, size));
  // Its first half read again (without read-ahead): a range within it is
  // held, one beyond not.
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  char buf[4096];
  for (std::uint64_t at = 0; at < size / 2; at += sizeof buf) ASSERT_EQ(pread(fd, buf, sizeof buf, at), 4096);
  EXPECT_TRUE(MostlyInPageCache(fd, 4096, size / 2 - 4096));
  EXPECT_FALSE(MostlyInPageCache(fd, size / 2 + (1 << 20), size));
  close(fd);
}

// Where the system cannot tell, the answer is that the file is held: readers
// then read as they always did.
TEST(PageCache, WhatCannotBeAskedCountsAsHeld) {
  TempDir dir;
  const std::string path = dir.Write("data.txt", "abc");
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(MostlyInPageCache(fd, 5, 5));      // an empty range
  EXPECT_TRUE(MostlyInPageCache(fd, 0, 3, 0));   // no samples
  EXPECT_TRUE(MostlyInPageCache(-1, 0, 4096));   // no file to map
  close(fd);
}
