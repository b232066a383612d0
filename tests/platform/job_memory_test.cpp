// The memory of a job's buffers: zeroed and writable throughout, resident at
// once only when asked.
#include <cstddef>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "platform/heap.h"

using orvela::platform::JobMemory;
using orvela::platform::ResidentBytes;

// Both ways of allocating must give aligned, zeroed memory, writable to its last byte; they differ
// only in whether its pages are resident at the start.
TEST(JobMemory, IsZeroedWritableAndResidentOnlyWhenAsked) {
  // The extra 100 bytes make the last page a partial one.
  constexpr std::size_t kBytes = 3 * 1024 * 1024 + 100;
  for (const bool resident : {true, false}) {
    JobMemory memory(kBytes, resident);
    unsigned char* data = memory.Data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 64, 0u);
    // Asked before the loop below, because reading the pages could make them resident.
    if (resident)
      EXPECT_GE(ResidentBytes(data, kBytes), kBytes);
    else
      EXPECT_EQ(ResidentBytes(data, kBytes), 0u);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < kBytes; i += 4096) nonZero += data[i] != 0;
    EXPECT_EQ(nonZero, 0u) << "resident " << resident;
    data[0] = 1;
    data[kBytes - 1] = 2;
    EXPECT_EQ(data[kBytes - 1], 2);
  }
}

TEST(JobMemory, MovesWithItsOwnership) {
  JobMemory a(4096, false);
  unsigned char* data = a.Data();
  JobMemory b = std::move(a);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(b.Data(), data);
  // Written through b, the last byte must be found through a after the move back.
  b.Data()[4095] = 7;
  a = std::move(b);
  EXPECT_EQ(a.Data()[4095], 7);
  EXPECT_EQ(JobMemory().Data(), nullptr);
}
