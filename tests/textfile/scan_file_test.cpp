// OpenToScan: a second reader of the viewer's file for a thread that measures
// lines beside it, through a descriptor of its own, with the viewer's
// encoding and a window of the size asked for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textfile/line_calls.h"

using namespace orvela::testing;

TEST(ScanFile, ReadsTheViewersFileThroughADescriptorOfItsOwn) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + (i % 7 ? "\n" : "\r\n");
  const std::string path = dir.Write("log.txt", text);
  CTSMStdioFile viewer;
  ASSERT_TRUE(viewer.Open(Wide(path), kViewerFlags));
  // Renamed away and another file put in its place: the scan still reads
  // the file the viewer has open.
  ASSERT_EQ(std::rename(path.c_str(), dir.Path("old.txt").c_str()), 0);
  dir.Write("log.txt", "another\nfile\n");
  CTSMStdioFile scan;
  ASSERT_TRUE(scan.OpenToScan(viewer, 4096));
  ASSERT_NE(scan.m_hFile, viewer.m_hFile);
  struct stat a, b;
  ASSERT_EQ(fstat(viewer.m_hFile, &a), 0);
  ASSERT_EQ(fstat(scan.m_hFile, &b), 0);
  EXPECT_EQ(a.st_dev, b.st_dev);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(scan.m_window.GetSize(), 4096);
  EXPECT_EQ(scan.Encoding(), viewer.Encoding());

  // Both measure the same lines, the scan's reads moving nothing of the
  // viewer's.
  std::vector<ULONGLONG> fromViewer(6000), fromScan(6000);
  const auto v = viewer.SkipLines(200, fromViewer.data(), 6000, ~0ULL);
  const auto s = scan.SkipLines(200, fromScan.data(), 6000, ~0ULL);
  ASSERT_EQ(v.nLines, 5000u);
  ASSERT_EQ(s.nLines, v.nLines);
  fromViewer.resize(v.nLines);
  fromScan.resize(s.nLines);
  EXPECT_EQ(fromScan, fromViewer);
  EXPECT_EQ(scan.GetReadPosition(), text.size());
  EXPECT_EQ(viewer.GetReadPosition(), text.size());
  viewer.Seek(0, CFile::begin);
  CString first;
  ASSERT_TRUE(viewer.ReadString(first));
  EXPECT_EQ(first, CString(u"line 0"));
  EXPECT_EQ(scan.GetReadPosition(), text.size());
}

TEST(ScanFile, RefusedWithoutAnOpenFileOrWithABadWindow) {
  TempDir dir;
  CTSMStdioFile closed, scan;
  EXPECT_FALSE(scan.OpenToScan(closed, 4096));
  CTSMStdioFile viewer;
  ASSERT_TRUE(viewer.Open(Wide(dir.Write("a.txt", "a\nb\n")), kViewerFlags));
  EXPECT_FALSE(scan.OpenToScan(viewer, 100));  // not a multiple of 64
  EXPECT_FALSE(scan.OpenToScan(viewer, 0));
  EXPECT_TRUE(scan.OpenToScan(viewer, 128));
}
