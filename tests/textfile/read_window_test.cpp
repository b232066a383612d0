// The buffered Read, Seek and the read window, which is a cache only.
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "tests/textfile/line_calls.h"

using namespace orvela::testing;

namespace {

// Compares what Read delivers after seeks with the bytes put in the file, and uses the window's
// start and byte count to tell whether a request was served from memory, refilled the window or
// went past it. Two positions are kept apart: the read position follows the bytes delivered, while
// the base file's position can run ahead to the end of what was loaded. RandomBytes gives
// repeatable data for a seed and needs n of at least 2, since it overwrites the first two bytes.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  s[0] = 'x';  // an 8-bit file: both first bytes nonzero
  s[1] = 'y';
  return s;
}

}  // namespace

TEST(ReadWindow, AnySequenceOfSeeksAndReadsDeliversTheFileBytes) {
  // The 777 extra bytes make the file end inside a window, so short fills occur too.
  const std::size_t size = 3 * CTSMStdioFile::kWindowSize + 777;
  const std::string bytes = RandomBytes(size, 7);
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("data.bin", bytes)), kViewerFlags));
  ASSERT_FALSE(f.m_bUnicode);
  // The sizes sit on both sides of the window size, where Read changes from using the window to
  // bypassing it.
  const std::size_t counts[] = {0, 1, 2, 127, 2048, 4094, CTSMStdioFile::kWindowSize - 1,
                                CTSMStdioFile::kWindowSize, CTSMStdioFile::kWindowSize + 1,
                                3 * CTSMStdioFile::kWindowSize};
  std::mt19937 gen(11);
  std::vector<char> buf(4 * CTSMStdioFile::kWindowSize);
  ULONGLONG pos = 0;
  for (int step = 0; step < 3000; ++step) {
    // About three steps in four do not seek, so reads also continue from wherever the last one
    // stopped.
    if (gen() % 4 == 0) {
      pos = gen() % (size + 100);  // sometimes beyond the end
      ASSERT_EQ(f.Seek(static_cast<LONGLONG>(pos), CFile::begin), pos);
    }
    const std::size_t count = counts[gen() % std::size(counts)];
    const UINT got = f.Read(buf.data(), static_cast<UINT>(count));
    // A read is cut at the end of the file: 10 bytes before it, a count of 127 gives 10; at or
    // beyond it, 0.
    const std::size_t expected = pos >= size ? 0 : std::min(count, size - pos);
    ASSERT_EQ(got, expected) << "step " << step << " at " << pos << " count " << count;
    // substr throws for a start beyond the string, hence the clamp to size.
    ASSERT_EQ(std::string(buf.data(), got), bytes.substr(pos < size ? pos : size, got)) << "step " << step;
    pos += got;
    ASSERT_EQ(f.GetReadPosition(), pos);
  }
}

TEST(ReadWindow, ReadsInsideTheWindowComeFromMemory) {
  TempDir dir;
  const std::size_t size = 2 * CTSMStdioFile::kWindowSize;
  std::string bytes(size, 'a');
  std::string path = dir.Write("cache.txt", bytes);
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
  char buf[16] = {};
  ASSERT_EQ(f.Read(buf, 8), 8u);
  EXPECT_EQ(f.m_windowPos, 0u);
  EXPECT_EQ(f.m_nWindowBytes, CTSMStdioFile::kWindowSize);
  // The base file's position ran ahead to the end of the window.
  EXPECT_EQ(f.GetPosition(), ULONGLONG{CTSMStdioFile::kWindowSize});
  EXPECT_EQ(f.GetReadPosition(), 8u);

  {  // Change the file behind the object's back (the lock is only advisory).
    // Opening with in and out overwrites the same file without truncating it, and the end of the
    // block flushes the new bytes before the next read.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.write(std::string(size, 'b').data(), static_cast<std::streamsize>(size));
  }
  f.Seek(4, CFile::begin);
  ASSERT_EQ(f.Read(buf, 8), 8u);
  EXPECT_EQ(std::string(buf, 8), "aaaaaaaa");  // served from the window
  // Four of the eight bytes are still in the window, yet all come back as b: a request that is not
  // wholly inside is not pieced together from old and new bytes.
  f.Seek(CTSMStdioFile::kWindowSize - 4, CFile::begin);
  ASSERT_EQ(f.Read(buf, 8), 8u);  // crosses the window's end: read afresh
  EXPECT_EQ(std::string(buf, 8), "bbbbbbbb");
  EXPECT_EQ(f.m_windowPos, CTSMStdioFile::kWindowSize - 4u);
  f.Seek(0, CFile::begin);  // below the window
  ASSERT_EQ(f.Read(buf, 8), 8u);
  EXPECT_EQ(std::string(buf, 8), "bbbbbbbb");
}

TEST(ReadWindow, RequestsLargerThanTheWindowBypassIt) {
  TempDir dir;
  const std::string bytes = RandomBytes(3 * CTSMStdioFile::kWindowSize, 3);
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("big.bin", bytes)), kViewerFlags));
  char small[4];
  // Fills the window first, so that the large read has something to discard and must start at byte
  // 4, not at the base file's position.
  ASSERT_EQ(f.Read(small, 4), 4u);
  ASSERT_GT(f.m_nWindowBytes, 0u);
  std::vector<char> big(CTSMStdioFile::kWindowSize + 10);
  ASSERT_EQ(f.Read(big.data(), static_cast<UINT>(big.size())), big.size());
  EXPECT_EQ(std::string(big.data(), big.size()), bytes.substr(4, big.size()));
  EXPECT_EQ(f.m_nWindowBytes, 0u);
  EXPECT_EQ(f.m_windowPos, 0u);
  EXPECT_EQ(f.GetReadPosition(), 4 + big.size());
  f.Seek(static_cast<LONGLONG>(bytes.size()), CFile::begin);
  EXPECT_EQ(f.Read(big.data(), static_cast<UINT>(big.size())), 0u);
  EXPECT_EQ(f.GetReadPosition(), bytes.size());
}

TEST(ReadWindow, EdgesOfReadAndSeek) {
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("small.txt", "hello\n")), kViewerFlags));
  char buf[8];
  EXPECT_EQ(f.Read(buf, 0), 0u);
  EXPECT_EQ(f.GetReadPosition(), 0u);
  // Seeking beyond the end is allowed; the read there gives 0 bytes and does not pull the position
  // back.
  EXPECT_EQ(f.Seek(100, CFile::begin), 100u);
  EXPECT_EQ(f.GetReadPosition(), 100u);
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.GetReadPosition(), 100u);
  EXPECT_EQ(f.Seek(-2, CFile::end), 4u);
  EXPECT_EQ(f.Read(buf, 8), 2u);
  EXPECT_EQ(std::string(buf, 2), "o\n");
  EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
}

TEST(ReadWindow, PositionsBeyondFourGibibytes) {
  TempDir dir;
  std::string path = dir.Path("huge.txt");
  const ULONGLONG far = (ULONGLONG{5} << 30) + 3;  // past every 32-bit offset
  {
    std::ofstream out(path, std::ios::binary);
    out << "start\n";
    // The gap left by this seek reads as zeros. An offset cut to 32 bits would land in it, at 1
    // GiB + 3, and not find the text.
    out.seekp(static_cast<std::streamoff>(far));
    out << "far away\nlast";
  }
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
  // "far away", its LF and "last" are 8 + 1 + 4 = 13 bytes.
  EXPECT_EQ(f.GetLength(), far + 13);
  EXPECT_EQ(f.Seek(static_cast<LONGLONG>(far), CFile::begin), far);
  std::vector<LineCall> calls = ReadAllCalls(f, 2047);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, std::u16string(u"far away"));
  EXPECT_EQ(calls[0].after, far + 9);
  EXPECT_EQ(calls[1].text, std::u16string(u"last"));
  EXPECT_EQ(calls[1].after, far + 13);
  EXPECT_FALSE(calls[2].text);
  ExpectSeekBack(f, calls, 2047);
}
