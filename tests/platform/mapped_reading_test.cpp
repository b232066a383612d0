// A mapped file cut short faults where a scan touches a page it no longer
// holds: inside RunGuarded the scan ends and the program goes on; anywhere
// else, and for a SIGBUS that was sent, the process ends as it always did.
#include "platform/mapped_reading.h"
#include "platform/thread_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/test_files.h"
#include "tests/support/sanitizers.h"

using orvela::platform::FileMapping;
using orvela::platform::MappingPageSize;
using orvela::platform::RunGuarded;
using orvela::testing::TempDir;

namespace {

// Reads the byte at `at` of the mapping into `got`.
struct Touch {
  const volatile unsigned char* at;
  unsigned char got;
};

void ReadByte(void* context) {
  Touch& t = *static_cast<Touch*>(context);
  t.got = *t.at;
}

void SendSigbus(void*) { ::raise(SIGBUS); }

// A file of three pages of 'a', 'b', 'c', mapped whole.
class CutShortFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::size_t page = MappingPageSize();
    m_path = m_dir.Write("mapped.bin", std::string(page, 'a') + std::string(page, 'b') + std::string(page, 'c'));
    m_fd = ::open(m_path.c_str(), O_RDONLY);
    ASSERT_GE(m_fd, 0);
    ASSERT_TRUE(m_mapping.Map(m_fd, 0, 3 * page));
  }
  void TearDown() override {
    m_mapping.Unmap();
    if (m_fd >= 0) ::close(m_fd);
  }
  void CutTo(std::size_t length) { ASSERT_EQ(::truncate(m_path.c_str(), static_cast<off_t>(length)), 0); }
  // Reads page `page`'s first byte under a guard of the whole mapping.
  bool GuardedRead(std::size_t page, unsigned char& got) {
    Touch t{m_mapping.Data() + page * MappingPageSize(), 0};
    const bool completed = RunGuarded(m_mapping.Data(), m_mapping.PageSpan(), ReadByte, &t);
    got = t.got;
    return completed;
  }
  void UnguardedRead(std::size_t page) {
    const volatile unsigned char* p = m_mapping.Data() + page * MappingPageSize();
    (void)*p;
  }

  TempDir m_dir;
  std::string m_path;
  int m_fd = -1;
  FileMapping m_mapping;
};

TEST_F(CutShortFile, AGuardedScanOfAPageNoLongerThereEndsAndTheProgramGoesOn) {
  unsigned char got = 0;
  ASSERT_TRUE(GuardedRead(2, got));
  EXPECT_EQ(got, 'c');
  CutTo(MappingPageSize() + 10);
  EXPECT_FALSE(GuardedRead(2, got));
  // Again, so the handler is still in place after a recovered fault; the
  // pages the file holds still read, the rest of the last one as zeros.
  EXPECT_FALSE(GuardedRead(2, got));
  ASSERT_TRUE(GuardedRead(0, got));
  EXPECT_EQ(got, 'a');
  Touch t{m_mapping.Data() + MappingPageSize() + 20, 1};
  EXPECT_TRUE(RunGuarded(m_mapping.Data(), m_mapping.PageSpan(), ReadByte, &t));
  EXPECT_EQ(t.got, 0);
}

TEST_F(CutShortFile, AThreadThatBlocksEverySignalIsGuardedToo) {
  CutTo(0);
  bool completed = true;
  bool stillBlocked = false;
  std::thread scanner([&] {
    orvela::platform::BlockSignalsOnThisThread();
    unsigned char got = 0;
    completed = GuardedRead(1, got);
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    stillBlocked = sigismember(&now, SIGBUS) == 1;
  });
  scanner.join();
  EXPECT_FALSE(completed);
  EXPECT_TRUE(stillBlocked) << "the thread's mask is put back";
}

using CutShortFileDeathTest = CutShortFile;

// How a SIGBUS that is no guarded scan's ends the process: as the handler
// before ours has it. That is the default action, unless AddressSanitizer's
// handler was there first: it reports the fault and exits.
#ifdef ORVELA_TEST_ADDRESS_SANITIZER
#define EXPECT_ENDED_BY_SIGBUS(statement) EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "AddressSanitizer: BUS")
#else
#define EXPECT_ENDED_BY_SIGBUS(statement) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGBUS), "")
#endif

TEST_F(CutShortFileDeathTest, AFaultOutsideAGuardEndsTheProcessWithSigbus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_ENDED_BY_SIGBUS(
      {
        CutTo(MappingPageSize());
        unsigned char got = 0;
        if (GuardedRead(2, got)) std::_Exit(3);  // the guarded one is recovered first
        UnguardedRead(2);
        std::_Exit(0);
      });
}

TEST_F(CutShortFileDeathTest, AFaultOutsideTheGuardedRangeEndsTheProcessWithSigbus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_ENDED_BY_SIGBUS(
      {
        CutTo(MappingPageSize());
        // Guards the first page only, and touches the third.
        Touch t;
        t.at = m_mapping.Data() + 2 * MappingPageSize();
        RunGuarded(m_mapping.Data(), MappingPageSize(), ReadByte, &t);
        std::_Exit(0);
      });
}

TEST_F(CutShortFileDeathTest, ASigbusSentEndsTheProcessWithSigbus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_ENDED_BY_SIGBUS(
      {
        // Sent while a guard stands, too: it is no fault of the scan.
        RunGuarded(m_mapping.Data(), m_mapping.PageSpan(), SendSigbus, nullptr);
        std::_Exit(0);
      });
}

}  // namespace
