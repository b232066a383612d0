// Workers whose memory cannot be had are not started: the index is then left
// to the viewer's own thread, and nothing ends the program.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/test_files.h"
#include "textfile/tsm_stdio_file.h"
#include "viewer/line_positions.h"
#include "viewer/parallel_index.h"
#include "tests/support/sanitizers.h"

using namespace orvela::testing;
using orvela::viewer::LinePositions;
using orvela::viewer::ParallelIndex;

TEST(WorkerMemoryDeathTest, SlotsThatCannotBeHadStartNoWorkers) {
#ifdef ORVELA_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "under AddressSanitizer a failed allocation ends the process";
#endif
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
  // With slots it can have, the file gets its workers.
  EXPECT_NE(ParallelIndex::Start(f, 2048, 0, f.GetLength(), shape, &index, 0), nullptr);
  // Slots of 32 GiB, in a process that may have 8 GiB of address space in
  // all: refused, whatever the system would promise.
  shape.slotEntries = 0xFFFFFFFF;
  const auto startWithin8GiB = [&] {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = std::uint64_t{8} << 30;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    std::_Exit(ParallelIndex::Start(f, 2048, 0, f.GetLength(), shape, &index, 0) == nullptr ? 0 : 1);
  };
  EXPECT_EXIT(startWithin8GiB(), ::testing::ExitedWithCode(0), "");
}
