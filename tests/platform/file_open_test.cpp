// CFile over the platform's file service: which entries open, how the share
// modes keep a viewer and a writer apart, and what a failure reports.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/file.h"
#include "tests/platform/test_files.h"

using orvela::testing::ReadAll;
using orvela::testing::TempDir;
using orvela::testing::Wide;

namespace {

// The tests open real files through OpenWith, which turns the path into a CString and hands flags
// and exception record to CFile::Open. The FileOpen tests look at one open at a time: the kind of
// entry, the creation flags and the error reported. The FileShareModes tests keep one CFile open
// while another tries the same path, so the lifetime of the first object decides the result. This
// constant is the viewer's side of those tests: it reads, lets others read and keeps writers out.
constexpr UINT kViewer = CFile::modeRead | CFile::shareDenyWrite;

// Without a record, a refused open is seen only in the FALSE returned.
BOOL OpenWith(CFile& f, const std::string& path, UINT flags, CFileException* e = nullptr) {
  return f.Open(Wide(path), flags, e);
}

}  // namespace

TEST(FileOpen, RegularFilesAndLinksToThemOpen) {
  TempDir dir;
  std::string target = dir.Write("plain.txt", "hello");
  std::string link = dir.Path("link.txt");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  for (const std::string& path : {target, link}) {
    CFile f;
    ASSERT_TRUE(OpenWith(f, path, kViewer)) << path;
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "hello");
  }
}

TEST(FileOpen, EntriesThatAreNoRegularFileAreRefused) {
  TempDir dir;
  std::string fifo = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string sock = dir.Path("sock");
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // Strictly less, so that the terminating zero also fits into the fixed array that strcpy fills.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock.c_str());
  // Binding is what creates the socket's entry in the folder; nothing has to listen on it.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string linkToFifo = dir.Path("fifo-link");
  ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);

  struct Case {
    std::string path;
    UINT flags;
  };
  // The list covers reading and writing, with and without modeCreate, and a link, which must be
  // judged by the FIFO it leads to.
  const Case cases[] = {
      {dir.Path(""), kViewer},
      {fifo, kViewer},  // would block, or never end, if it were opened and read
      {fifo, CFile::modeWrite | CFile::modeCreate},
      {linkToFifo, kViewer},
      {sock, kViewer},
      {"/dev/zero", kViewer},
      {"/dev/null", CFile::modeReadWrite | CFile::modeCreate},
  };
  for (const Case& c : cases) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(OpenWith(f, c.path, c.flags, &e)) << c.path;
    EXPECT_EQ(f.m_hFile, CFile::hFileNull) << c.path;
    EXPECT_EQ(e.m_cause, CFileException::accessDenied) << c.path;
    // Either error is accepted for each entry, while the cause must be the same for all of them.
    EXPECT_TRUE(e.m_lOsError == EISDIR || e.m_lOsError == ENODEV) << c.path;
  }
  close(s);
}

TEST(FileOpen, FailureFillsTheExceptionRecord) {
  TempDir dir;
  std::string missing = dir.Path("missing.txt");
  CFile f;
  CFileException e;
  EXPECT_FALSE(OpenWith(f, missing, kViewer, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, ENOENT);
  EXPECT_EQ(e.m_strFileName, Wide(missing));
  // A missing parent folder fails too, here with no record to fill.
  EXPECT_FALSE(OpenWith(f, dir.Path("missing/deeper.txt"), kViewer, nullptr));
  // A failed open without modeCreate must not leave a new file behind.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(FileOpen, ModeCreateMakesAMissingFileAndEmptiesOnlyWithWriteAccess) {
  TempDir dir;
  std::string path = dir.Write("data.bin", "existing");
  {
    // Each block closes its file before the content is read back.
    CFile f;  // reading with modeCreate never destroys data
    ASSERT_TRUE(OpenWith(f, path, CFile::modeRead | CFile::modeCreate));
  }
  EXPECT_EQ(ReadAll(path), "existing");
  {
    CFile f;
    ASSERT_TRUE(OpenWith(f, path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate));
  }
  EXPECT_EQ(ReadAll(path), "existing");
  {
    CFile f;
    ASSERT_TRUE(OpenWith(f, path, CFile::modeWrite | CFile::modeCreate));
  }
  EXPECT_EQ(ReadAll(path), "");
  std::string fresh = dir.Path("fresh.bin");
  {
    CFile f;
    EXPECT_FALSE(OpenWith(f, fresh, CFile::modeWrite));  // without modeCreate it must exist
    // The same object is used again: a failed open must leave it closed and ready for another try.
    ASSERT_TRUE(OpenWith(f, fresh, CFile::modeWrite | CFile::modeCreate));
  }
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

// The share modes between two opens of the same file: the first stays open
// while the second is tried.
TEST(FileShareModes, ViewerAndWriterExcludeEachOther) {
  struct Case {
    const char* name;
    UINT first;
    UINT second;
    bool secondOpens;
  };
  const UINT writer = CFile::modeWrite | CFile::shareDenyWrite;
  const UINT openWriter = CFile::modeReadWrite | CFile::shareDenyNone;
  const UINT sharingReader = CFile::modeRead | CFile::shareDenyNone;
  // Sharing is checked in both directions. A viewer refuses even a writer that shares, because the
  // first open denies writing; a viewer coming second is refused because its own denial meets a
  // writer already there. A sharing reader and a writer get along, since the writer denies only
  // other writers.
  const Case cases[] = {
      {"viewer then viewer", kViewer, kViewer, true},
      {"viewer then writer", kViewer, writer, false},
      {"viewer then writer that shares", kViewer, openWriter, false},
      {"writer then viewer", writer, kViewer, false},
      {"writer then writer", writer, openWriter, false},
      {"sharing reader then writer", sharingReader, writer, true},
      {"writer then sharing reader", openWriter, sharingReader, true},
      {"exclusive reader then writer", CFile::modeRead | CFile::shareExclusive, writer, false},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that no lock or content carries over.
    TempDir dir;
    std::string path = dir.Write("shared.txt", "text\n");
    CFile first;
    ASSERT_TRUE(OpenWith(first, path, c.first)) << c.name;
    CFile second;
    CFileException e;
    // The comparison turns the BOOL into a bool, so any nonzero value counts as opened.
    EXPECT_EQ(OpenWith(second, path, c.second, &e) != FALSE, c.secondOpens) << c.name;
    if (!c.secondOpens) {
      EXPECT_EQ(e.m_cause, CFileException::sharingViolation) << c.name;
      EXPECT_EQ(second.m_hFile, CFile::hFileNull) << c.name;
    }
    first.Close();
    second.Close();
    CFile third;
    // The flags refused before now succeed, so the refusal came from the first open alone and
    // neither object left a lock behind.
    EXPECT_TRUE(OpenWith(third, path, c.second)) << c.name << ": after the first closed";
  }
}

TEST(FileShareModes, RefusedWriterDoesNotEmptyTheViewedFile) {
  TempDir dir;
  std::string path = dir.Write("viewed.txt", "keep me\n");
  CFile viewer;
  ASSERT_TRUE(OpenWith(viewer, path, kViewer));
  CFile writer;
  // The file may be emptied only once the share check has passed; truncating as part of the
  // system's open call would destroy the text before the refusal.
  EXPECT_FALSE(OpenWith(writer, path, CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite));
  EXPECT_EQ(ReadAll(path), "keep me\n");
}

TEST(FileShareModes, ClosingOnDeleteReleasesTheLock) {
  TempDir dir;
  std::string path = dir.Write("viewed.txt", "x");
  {
    // Allocated by hand so that the delete below, with no call to Close, is what must release the
    // lock.
    auto* viewer = new CFile;
    ASSERT_TRUE(OpenWith(*viewer, path, kViewer));
    EXPECT_TRUE(viewer->m_bCloseOnDelete);
    delete viewer;
  }
  CFile writer;
  EXPECT_TRUE(OpenWith(writer, path, CFile::modeWrite));
}
