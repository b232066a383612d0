// The spool on its own: a pipe's bytes become visible a whole line at a
// time, and all of them once the pipe ends; a limit or Stop ends reading;
// CTSMStdioFile reads the spool as a file that grows, recognising its
// encoding once the first bytes are there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/input_stream.h"
#include "textfile/input_spool.h"
#include "textfile/tsm_stdio_file.h"

using orvela::textfile::InputSpool;

namespace {

using Clock = std::chrono::steady_clock;
// Waits are bounded so that a fault fails the test instead of hanging it.
const auto kPatience = std::chrono::seconds(30);

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() { closeWrite(); }
  void put(const std::string& bytes) const { ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::unique_ptr<InputSpool> SpoolOf(Pipe& pipe, std::uint64_t maxBytes = 0) {
  InputSpool::Options options;
  options.maxBytes = maxBytes;
  options.directory = orvela::platform::TemporaryDirectory();
  int error = 0;
  auto spool = InputSpool::Start(pipe.read, options, error);
  pipe.read = -1;  // the spool's now
  EXPECT_NE(spool, nullptr) << error;
  return spool;
}

void WaitStopped(const InputSpool& spool) {
  spool.WaitBeyond(~0ULL, Clock::now() + kPatience);
  ASSERT_TRUE(spool.Stopped());
}

TEST(Spool, BytesBecomeVisibleAWholeLineAtATime) {
  struct Case {
    const char* what;
    std::string first;     // written at once
    std::uint64_t lineEnd; // visible after it, while the pipe is open
  };
  const Case cases[] = {
      {"8-bit", "one\ntw", 4},
      {"8-bit, several lines", "a\nbb\nccc", 5},
      {"UTF-16 with a mark", std::string("\xFF\xFE" "a\0\n\0b\0", 8), 6},
      {"UTF-16, LF's 0A at an odd offset is no line end", std::string("\x0A\x00\x0A\x41\x00\x0A\x00", 7), 2},
  };
  for (const auto& c : cases) {
    Pipe pipe;
    auto spool = SpoolOf(pipe);
    ASSERT_NE(spool, nullptr);
    pipe.put(c.first);
    ASSERT_TRUE(spool->WaitBeyond(0, Clock::now() + kPatience)) << c.what;
    EXPECT_EQ(spool->VisibleEnd(), c.lineEnd) << c.what;
    EXPECT_FALSE(spool->Stopped()) << c.what;
    EXPECT_EQ(spool->CurrentStatus().stop, InputSpool::StopReason::reading) << c.what;
    pipe.closeWrite();
    WaitStopped(*spool);
    EXPECT_EQ(spool->VisibleEnd(), c.first.size()) << c.what;
    EXPECT_EQ(spool->CurrentStatus().stop, InputSpool::StopReason::ended) << c.what;
    EXPECT_EQ(spool->CurrentStatus().spooled, c.first.size()) << c.what;
  }
}

TEST(Spool, ALimitStopsReadingAtItsByte) {
  Pipe pipe;
  auto spool = SpoolOf(pipe, 10);
  ASSERT_NE(spool, nullptr);
  pipe.put("0123456\n89abcdef\n");
  WaitStopped(*spool);
  const InputSpool::Status s = spool->CurrentStatus();
  EXPECT_EQ(s.stop, InputSpool::StopReason::limit);
  EXPECT_EQ(s.spooled, 10u);
  EXPECT_EQ(spool->VisibleEnd(), 10u);
}

TEST(Spool, StopEndsReadingAPipeThatNeverEnds) {
  Pipe pipe;
  auto spool = SpoolOf(pipe);
  ASSERT_NE(spool, nullptr);
  pipe.put("x\n");
  ASSERT_TRUE(spool->WaitBeyond(0, Clock::now() + kPatience));
  spool->Stop();  // returns although the writer never closes
  EXPECT_TRUE(spool->Stopped());
  EXPECT_EQ(spool->CurrentStatus().stop, InputSpool::StopReason::stopped);
  EXPECT_EQ(spool->VisibleEnd(), 2u);
}

// Room is held ahead of the writes while input arrives; once it stops, the
// spool keeps no more than its bytes (and a block), and they read back whole.
TEST(Spool, RoomHeldAheadGoesBackOnceInputStops) {
  for (const bool stop : {false, true}) {
    Pipe pipe;
    auto spool = SpoolOf(pipe);
    ASSERT_NE(spool, nullptr);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    pipe.put(text);
    if (stop) {
      ASSERT_TRUE(spool->WaitBeyond(text.size() - 1, Clock::now() + kPatience));
      spool->Stop();
    } else {
      pipe.closeWrite();
      WaitStopped(*spool);
    }
    struct stat st;
    ASSERT_EQ(::fstat(spool->Descriptor(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), text.size()) << stop;
    EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, text.size() + 65536) << stop;
    std::string back(text.size(), '\0');
    ASSERT_EQ(::pread(spool->Descriptor(), back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
    EXPECT_EQ(back, text) << stop;
  }
}

TEST(Spool, TheTextFileReadsItAsAFileThatGrows) {
  Pipe pipe;
  CTSMStdioFile file;
  ASSERT_TRUE(file.OpenSpool(SpoolOf(pipe), u"-"));
  char16_t line[64];
  // Nothing yet: no line, and the encoding is not decided.
  EXPECT_EQ(file.ReadString(line, 64), nullptr);
  EXPECT_TRUE(file.IsInputArriving());
  pipe.put(std::string("\xFF\xFE" "h\0i\0\n\0", 8));
  ASSERT_TRUE(file.WaitForInput(0, Clock::now() + kPatience));
  file.Seek(0, CFile::begin);  // inside the mark: reading starts behind it
  ASSERT_NE(file.ReadString(line, 64), nullptr);
  EXPECT_EQ(std::u16string(line), u"hi");
  EXPECT_TRUE(file.m_bUnicode);
  const ULONGLONG next = file.GetReadPosition();
  EXPECT_EQ(next, 8u);
  EXPECT_EQ(file.ReadString(line, 64), nullptr);  // the end, for now
  pipe.put(std::string("o\0k\0", 4));             // no line end: not visible yet
  pipe.closeWrite();
  ASSERT_TRUE(file.WaitForInput(next, Clock::now() + kPatience));
  file.Seek(static_cast<LONGLONG>(next), CFile::begin);
  ASSERT_NE(file.ReadString(line, 64), nullptr);
  EXPECT_EQ(std::u16string(line), u"ok");
  EXPECT_FALSE(file.IsInputArriving());
  file.Close();
}

}  // namespace
