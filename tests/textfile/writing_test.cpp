// Creating and writing text files, and reading back what was written.
#include <gtest/gtest.h>

#include "tests/textfile/line_calls.h"

using namespace orvela::testing;

namespace {

// Writes strings through WriteString and compares the resulting bytes, or reads them back through
// a second object. m_bCreateAnsi is set before Open, because a newly created file gets its
// encoding there: the mark FF FE for UTF-16, nothing for 8-bit. Most writers live in an inner
// block, so that the file is closed before its bytes are examined. The last two tests cover
// existing files, where the content decides the encoding, and writing between reads.
constexpr UINT kCreate = CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite;

// Hex text keeps zero and unprintable bytes visible when a comparison fails.
std::string Hex(const std::string& s) {
  std::string out;
  // Two digits, a space and the terminating zero fill the four bytes exactly.
  char buf[4];
  // Unsigned, because a negative char would be widened and E9 printed as FFFFFFE9.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

}  // namespace

TEST(Writing, ExactBytes) {
  CodePageScope scope("ISO-8859-1");
  struct Case {
    const char* name;
    BOOL createAnsi;
    std::vector<std::u16string> strings;
    std::string bytes;
  };
  // CR and LF are each replaced by CR LF on their own, which is why a CR LF pair in the input
  // comes out as two breaks. U+20AC has no byte in ISO-8859-1 and becomes a question mark.
  const Case cases[] = {
      {"UTF-16: a, LF", FALSE, {u"a\n"}, std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
      {"8-bit: a, LF", TRUE, {u"a\n"}, "a\r\n"},
      {"UTF-16: nothing written", FALSE, {u""}, "\xFF\xFE"},
      {"8-bit: nothing written", TRUE, {u""}, ""},
      {"no line break without LF or CR", TRUE, {u"abc"}, "abc"},
      {"CR LF gives two breaks", TRUE, {u"a\r\nb"}, "a\r\n\r\nb"},
      {"a lone CR gives one break", TRUE, {u"a\rb"}, "a\r\nb"},
      {"pieces follow each other", TRUE, {u"x", u"y\n", u"z"}, "xy\r\nz"},
      {"UTF-16 keeps any character", FALSE, {u"\u00E9\u4E2D\n"}, std::string("\xFF\xFE\xE9\0\x2D\x4E\r\0\n\0", 10)},
      {"8-bit through the code page", TRUE, {u"\u00E9\u20AC\n"}, "\xE9?\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.Path("w.txt");
    {
      CTSMStdioFile f;
      f.m_bCreateAnsi = c.createAnsi;
      ASSERT_TRUE(f.Open(Wide(path), kCreate)) << c.name;
      EXPECT_EQ(f.m_bUnicode, c.createAnsi ? FALSE : TRUE) << c.name;
      EXPECT_EQ(f.GetReadPosition(), 0u) << c.name;  // no seek after the mark
      for (const auto& s : c.strings) f.WriteString(s.c_str());
    }
    EXPECT_EQ(Hex(ReadAll(path)), Hex(c.bytes)) << c.name;
  }
}

TEST(Writing, Utf8CodePageWritesWhatTheConversionGives) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  std::string path = dir.Path("w.txt");
  {
    CTSMStdioFile f;
    f.m_bCreateAnsi = TRUE;
    ASSERT_TRUE(f.Open(Wide(path), kCreate));
    f.WriteString(u"\u00E9\U0001F600\n\u4E2D");
    // A surrogate without its partner has no UTF-8 form and comes out as EF BF BD, the bytes of
    // U+FFFD; the character after it is kept.
    f.WriteString((std::u16string(1, u'\xD800') + u"!").c_str());
  }
  EXPECT_EQ(Hex(ReadAll(path)), Hex("\xC3\xA9\xF0\x9F\x98\x80\r\n\xE4\xB8\xAD\xEF\xBF\xBD!"));
}

TEST(Writing, WhatIsWrittenReadsBack) {
  struct Case {
    const char* name;
    const char* codePage;
    BOOL createAnsi;
  };
  const Case cases[] = {
      {"UTF-16", "ISO-8859-1", FALSE},
      {"8-bit, single-byte", "ISO-8859-1", TRUE},
      {"8-bit, UTF-8", "UTF-8", TRUE},
  };
  // The 3000-character line exceeds the 2047 capacity used for single calls below, so ReadString
  // has to return more than one such call could. The empty line must come back as a line, not as
  // the end.
  const std::vector<std::u16string> lines = {u"first", u"", u"caf\u00E9 au lait", std::u16string(3000, u'x'),
                                             u"\tindented", u"last"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodePageScope scope(c.codePage);
    TempDir dir;
    std::string path = dir.Path("rt.txt");
    {
      CTSMStdioFile f;
      f.m_bCreateAnsi = c.createAnsi;
      ASSERT_TRUE(f.Open(Wide(path), kCreate));
      // The last line gets no LF, so the read after it must report the end and not one more empty
      // line.
      for (std::size_t k = 0; k < lines.size(); ++k)
        f.WriteString((lines[k] + (k + 1 < lines.size() ? u"\n" : u"")).c_str());
    }
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
    EXPECT_EQ(f.m_bUnicode, c.createAnsi ? FALSE : TRUE);
    for (const auto& expected : lines) {
      CString line;
      ASSERT_TRUE(f.ReadString(line));
      EXPECT_EQ(line, CString(std::u16string_view(expected)));
    }
    CString rest;
    EXPECT_FALSE(f.ReadString(rest));
    // ReadString has consumed the file; the second pass starts after the two-byte mark, or at 0
    // where there is none.
    f.Seek(f.m_bUnicode ? 2 : 0, CFile::begin);
    std::vector<LineCall> calls = ReadAllCalls(f, 2047);
    ExpectSeekBack(f, calls, 2047);
  }
}

TEST(Writing, CreateBranchAndProbeBranchWithWriteAccess) {
  TempDir dir;
  std::string path = dir.Write("existing.txt", Utf16Bytes(u"old\n"));
  {  // modeNoTruncate on an existing file keeps it and its encoding.
    CTSMStdioFile f;
    f.m_bCreateAnsi = TRUE;
    // m_bCreateAnsi has no effect here: the existing file is probed as in a plain open and found
    // to be UTF-16.
    ASSERT_TRUE(f.Open(Wide(path), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
    EXPECT_TRUE(f.m_bUnicode);
    EXPECT_EQ(f.GetReadPosition(), 2u);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, CString(u"old"));
  }
  EXPECT_EQ(ReadAll(path), Utf16Bytes(u"old\n"));
  {  // Without it the file is created anew, in the encoding m_bCreateAnsi chooses.
    CTSMStdioFile f;
    f.m_bCreateAnsi = TRUE;
    ASSERT_TRUE(f.Open(Wide(path), CFile::modeWrite | CFile::modeCreate));
    EXPECT_FALSE(f.m_bUnicode);
    f.WriteString(u"new");
  }
  EXPECT_EQ(ReadAll(path), "new");
  {  // modeNoTruncate on a missing file creates it.
    CTSMStdioFile f;
    std::string fresh = dir.Path("fresh.txt");
    // m_bCreateAnsi is still FALSE from construction, so the new file is UTF-16 and holds just the
    // mark.
    ASSERT_TRUE(f.Open(Wide(fresh), CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate));
    EXPECT_TRUE(f.m_bUnicode);
    f.Close();
    EXPECT_EQ(ReadAll(fresh), "\xFF\xFE");
  }
  {  // A failed create writes no mark and leaves the object closed.
    CTSMStdioFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(Wide(dir.Path("no/such/dir.txt")), kCreate, &e));
    // A missing directory is reported with the same cause as a missing file.
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  }
}

TEST(Writing, WriteStringLeavesTheReadStateAlone) {
  TempDir dir;
  std::string path = dir.Write("rw.txt", "line one\nline two\n");
  CTSMStdioFile f;
  // modeNoTruncate keeps the text that is to be read and then partly overwritten.
  ASSERT_TRUE(f.Open(Wide(path), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
  ASSERT_FALSE(f.m_bUnicode);
  LineCall first = ReadOneCall(f, 2047);
  ASSERT_EQ(first.text, std::u16string(u"line one"));
  const ULONGLONG readPos = f.GetReadPosition();
  const DWORD windowBytes = f.m_nWindowBytes;
  // Writing goes to the base file's position, which the seek back to just
  // after the LF left there.
  EXPECT_EQ(f.GetPosition(), 9u);
  // The LF is expanded, so three bytes go to offsets 9 to 11 and replace "lin" of the second line,
  // leaving "e two" and the base position at 12.
  f.WriteString(u"+\n");
  EXPECT_EQ(f.GetReadPosition(), readPos);
  EXPECT_EQ(f.m_nWindowBytes, windowBytes);
  EXPECT_EQ(f.GetPosition(), 12u);
  f.Close();
  EXPECT_EQ(ReadAll(path), "line one\n+\r\ne two\n");
}
