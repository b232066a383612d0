// A read window in storage someone else keeps: used as it is, and left
// alone once the window needs a size of its own.
#include <cstring>

#include <gtest/gtest.h>

#include "textfile/read_window.h"

using orvela::textfile::ReadWindow;

TEST(ReadWindowStorage, BorrowedStorageIsUsedUntilAnotherSizeIsAskedFor) {
  BYTE storage[128];
  std::memset(storage, 'a', sizeof storage);
  ReadWindow window;
  window.Borrow(storage, sizeof storage);
  EXPECT_EQ(window.GetData(), storage);
  EXPECT_EQ(window.GetSize(), 128);
  window.SetSize(128);  // the same size: the same storage
  EXPECT_EQ(window.GetData(), storage);
  window.SetSize(256);
  ASSERT_NE(window.GetData(), storage);
  EXPECT_EQ(window.GetSize(), 256);
  EXPECT_EQ(std::memcmp(window.GetData(), storage, 128), 0);
  for (int i = 128; i < 256; ++i) ASSERT_EQ(window.GetData()[i], 0) << i;
  window.GetData()[0] = 'b';
  EXPECT_EQ(storage[0], 'a');
  window.SetSize(64);
  EXPECT_EQ(window.GetData()[0], 'b');
}
