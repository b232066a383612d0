// Workers whose memory cannot be had are not started: the index is then left
// to the viewer's own thread, and nothing ends the program.
#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/test_files.h"
#include "textfile/tsm_stdio_file.h"
#include "viewer/line_positions.h"
#include "viewer/parallel_index.h"

using namespace orvela::testing;
using orvela::viewer::LinePositions;
using orvela::viewer::ParallelIndex;

// AddressSanitizer's allocator ends the process on an allocation it cannot
// make, even one that may fail.
#if defined(__SANITIZE_ADDRESS__)
#define ORVELA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELA_TEST_ADDRESS_SANITIZER 1
#endif
#endif

TEST(WorkerMemory, SlotsThatCannotBeHadStartNoWorkers) {
#ifdef ORVELA_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "under AddressSanitizer a failed allocation ends the process";
#endif
  // 32 GiB a slot: refused where memory is not promised beyond what the
  // machine has. Where it is, there is nothing to show.
  constexpr std::uint32_t kEntries = 0xFFFFFFFF;
  {
    const std::unique_ptr<std::uint64_t[]> probe(new (std::nothrow) std::uint64_t[kEntries]);
    if (probe) GTEST_SKIP() << "an allocation of 32 GiB succeeds here";
  }
  TempDir dir;
  std::string text;
  while (text.size() < (2 << 20)) text += "a line of the log\n";
  const std::string path = dir.Write("log.txt", text);
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(path), CFile::modeRead | CFile::shareDenyWrite));
  LinePositions index;
  ASSERT_TRUE(index.Reserve(1 << 20));
  orvela::viewer::ParallelIndexShape shape;
  shape.threads = 4;
  shape.slotEntries = kEntries;
  EXPECT_EQ(ParallelIndex::Start(f, 2048, 0, f.GetLength(), shape, &index, 0), nullptr);
  // With slots it can have, the same file does get its workers.
  shape.slotEntries = 0;
  EXPECT_NE(ParallelIndex::Start(f, 2048, 0, f.GetLength(), shape, &index, 0), nullptr);
}
