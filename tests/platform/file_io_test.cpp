// CFile's reading, writing, positions, lengths, names and errors.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "framework/file.h"
#include "tests/platform/test_files.h"

using orvela::testing::ReadAll;
using orvela::testing::TempDir;
using orvela::testing::Wide;

// The tests work on real files in a TempDir, so what CFile reports can be compared with the bytes
// ReadAll finds afterwards. Where only the exception type matters they use EXPECT_THROW; where
// cause, system error or file name matter they catch CFileException and look inside. The write
// failure needs a process-wide limit and therefore runs in a child process.
TEST(FileIo, ReadWriteSeekAndLength) {
  TempDir dir;
  std::string path = dir.Path("data.bin");
  CFile f;
  ASSERT_TRUE(f.Open(Wide(path), CFile::modeReadWrite | CFile::modeCreate));
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_EQ(f.GetLength(), 10u);
  // Seek returns the new position counted from the start: 10 - 4 = 6.
  EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);  // fewer than asked only at the end
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
  EXPECT_EQ(f.Seek(3, CFile::current), 5u);
  // Written at position 5, this overwrites "56" and gives "01234ab789"; SetLength(8) below then
  // cuts off "89".
  f.Write("ab", 2);
  EXPECT_EQ(f.Seek(20, CFile::begin), 20u);  // beyond the end is allowed
  EXPECT_EQ(f.Read(buf, 1), 0u);
  f.SetLength(8);
  EXPECT_EQ(f.GetLength(), 8u);
  f.Flush();
  f.Close();
  EXPECT_EQ(ReadAll(path), "01234ab7");
}

TEST(FileIo, SeekBeforeTheStartThrowsAndKeepsThePosition) {
  TempDir dir;
  CFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("a.bin", "abc")), CFile::modeRead));
  f.Seek(2, CFile::begin);
  try {
    // From position 2 this would land on -1.
    f.Seek(-3, CFile::current);
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badSeek);
  }
  EXPECT_EQ(f.GetPosition(), 2u);
  EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
  // The largest 64-bit offset added to a length of 3 would overflow, and must be refused rather
  // than wrap round.
  EXPECT_THROW(f.Seek(0x7FFFFFFFFFFFFFFFLL, CFile::end), CFileException);
}

TEST(FileIo, OperationsOnAClosedFileThrowInvalidFile) {
  CFile f;
  char c;
  try {
    f.Read(&c, 1);
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    EXPECT_EQ(e.m_lOsError, EBADF);
  }
  EXPECT_THROW(f.Write("x", 1), CFileException);
  EXPECT_THROW(f.GetLength(), CFileException);
  EXPECT_EQ(f.Read(&c, 0), 0u);  // nothing asked, nothing to fail
  f.Close();                     // closing what is closed is no error
  f.Abort();
}

// Runs in a child: the file-size limit makes the system refuse the write.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  // The default action of SIGXFSZ would kill the child before the write could fail with EFBIG.
  signal(SIGXFSZ, SIG_IGN);
  rlimit lim = {4, 4};
  setrlimit(RLIMIT_FSIZE, &lim);
  CFile f;
  if (!f.Open(Wide(path), CFile::modeWrite | CFile::modeCreate)) _exit(2);
  try {
    // Four bytes fit under the limit, so the system may first report a short write, and the error
    // comes only when the rest is tried.
    f.Write("0123456789", 10);
  } catch (const CFileException& e) {
    bool ok = e.m_cause == CFileException::diskFull && e.m_lOsError == EFBIG &&
              e.m_strFileName == Wide(path);
    // The exit code tells the outcomes apart: 0 as expected, 2 not opened, 3 wrong details in the
    // exception, 4 no exception. _exit skips the exit handlers inherited from the parent.
    _exit(ok ? 0 : 3);
  }
  _exit(4);
}

TEST(FileIo, WriteErrorThrowsWithCauseErrorAndName) {
  TempDir dir;
  std::string path = dir.Path("limited.bin");
  EXPECT_EXIT(WriteBeyondTheSizeLimit(path), ::testing::ExitedWithCode(0), "");
}

TEST(FileIo, PathMembers) {
  TempDir dir;
  // With two dots in the name, the title shows that only the last extension is dropped.
  std::string path = dir.Write("notes.v2.txt", "");
  CFile f;
  ASSERT_TRUE(f.Open(Wide(path), CFile::modeRead));
  EXPECT_EQ(f.GetFilePath(), Wide(path));
  EXPECT_EQ(f.GetFileName(), CString(u"notes.v2.txt"));
  EXPECT_EQ(f.GetFileTitle(), CString(u"notes.v2"));
  // Only the stored name changes; no file of that name exists.
  f.SetFilePath(u"/elsewhere/other.log");
  EXPECT_EQ(f.GetFileName(), CString(u"other.log"));
  f.Close();
  EXPECT_TRUE(f.GetFilePath().IsEmpty());
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
}

TEST(FileIo, RelativeNamesGiveAnAbsolutePath) {
  TempDir dir;
  dir.Write("rel.txt", "r");
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Path(""));
  CFile f;
  BOOL opened = f.Open(u"./rel.txt", CFile::modeRead);
  // Restored before the assertion, which would otherwise return early and leave later tests in a
  // folder that TempDir has removed.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(opened);
  EXPECT_EQ(f.GetFilePath(), Wide(std::filesystem::canonical(dir.Path("rel.txt")).string()));
}

TEST(FileIo, NamesThatAreNoValidUtf8StillOpen) {
  TempDir dir;
  // 0xE9 lacks its continuation bytes and 0xFF never occurs in UTF-8. The open succeeds only if
  // the conversion to CString and back keeps both bytes, since a replacement character would name
  // another file.
  std::string path = dir.Write("caf\xE9-\xFF.txt", "bytes");
  CFile f;
  ASSERT_TRUE(f.Open(Wide(path), CFile::modeRead));
  EXPECT_EQ(f.GetLength(), 5u);
}

TEST(FileIo, RunTimeClasses) {
  EXPECT_STREQ(RUNTIME_CLASS(CFile)->m_lpszClassName, "CFile");
  EXPECT_EQ(RUNTIME_CLASS(CFile)->m_pBaseClass, RUNTIME_CLASS(CObject));
  // The class can be identified at run time but not created by it, so the result is null.
  EXPECT_EQ(RUNTIME_CLASS(CFile)->CreateObject(), nullptr);
  CFileException e(CFileException::hardIO, EIO, u"x");
  EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CFileException");
}
