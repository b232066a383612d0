// Open: encoding recognition from the first two bytes, where reading starts,
// and what a failed or repeated open leaves.
#include <gtest/gtest.h>

#include "tests/textfile/line_calls.h"

using namespace orvela::testing;

// Writes small files, opens them through CTSMStdioFile and checks the encoding chosen, the read
// position and the first line delivered. The first two tests fix how the leading bytes decide
// between UTF-16 and 8-bit. The others look at the object's fields before an open, after a failed
// one and across repeated opens, and at sharing between several objects on one file.
TEST(OpenEncoding, EveryRowOfTheRecognitionTable) {
  CodePageScope latin1("ISO-8859-1");
  struct Case {
    const char* name;
    std::string bytes;
    BOOL unicode;
    ULONGLONG start;
    // No value means the call delivers no line: nothing follows the mark, the file is empty, or
    // its one byte is only half a UTF-16 unit.
    std::optional<std::u16string> firstLine;
  };
  // Explicit lengths keep the zero bytes that would otherwise end the string, and the split after
  // FE stops the A from being read as another hex digit. Units are little-endian: 41 00 42 0A
  // gives U+0041 and U+0A42, so that 0A is no line end.
  const Case cases[] = {
      {"mark FF FE", std::string("\xFF\xFE" "A\0B\0", 6), TRUE, 2, u"AB"},
      {"mark only", "\xFF\xFE", TRUE, 2, std::nullopt},
      {"00 first", std::string("\0A", 2), TRUE, 0, u"\u4100"},
      {"00 second", std::string("A\0B\0\n\0", 6), TRUE, 0, u"AB"},
      {"8-bit file with 00 second", std::string("A\0B\n", 4), TRUE, 0, u"A\u0A42"},
      {"two nonzero bytes", "AB\n", FALSE, 0, u"AB"},
      {"empty", "", TRUE, 0, std::nullopt},
      {"one byte", "A", TRUE, 0, std::nullopt},
      {"FE FF is 8-bit", std::string("\xFE\xFFxy\n", 5), FALSE, 0, u"\u00FE\u00FFxy"},
      {"UTF-8 mark is 8-bit", "\xEF\xBB\xBFhi\n", FALSE, 0, u"\u00EF\u00BB\u00BFhi"},
      {"UTF-16 without mark, no zero byte", "\x2D\x4E", FALSE, 0, u"-N"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.Write("f.txt", c.bytes);
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(path), kViewerFlags)) << c.name;
    EXPECT_EQ(f.m_bUnicode, c.unicode) << c.name;
    EXPECT_EQ(f.GetReadPosition(), c.start) << c.name;
    LineCall first = ReadOneCall(f, 2047);
    EXPECT_EQ(first.text, c.firstLine) << c.name << ": " << Printable(first.text);
  }
}

// EF and BB are both nonzero, so the file opens as 8-bit from position 0, and the three mark bytes
// decode to one U+FEFF before the text.
TEST(OpenEncoding, Utf8MarkUnderAUtf8CodePageIsACharacterOfTheFirstLine) {
  CodePageScope utf8("UTF-8");
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("f.txt", "\xEF\xBB\xBFhi\n")), kViewerFlags));
  EXPECT_FALSE(f.m_bUnicode);
  EXPECT_EQ(ReadOneCall(f, 2047).text, std::u16string(u"\uFEFFhi"));
}

TEST(OpenEncoding, ConstructionState) {
  CTSMStdioFile f;
  EXPECT_EQ(f.m_windowPos, 0u);
  EXPECT_EQ(f.m_window.GetSize(), CTSMStdioFile::kWindowSize);
  EXPECT_EQ(f.m_nWindowBytes, 0u);
  EXPECT_EQ(f.m_readPos, 0u);
  EXPECT_TRUE(f.m_strPiece.IsEmpty());
  EXPECT_EQ(f.m_chunk.GetSize(), 128);
  EXPECT_EQ(f.m_chunk[0], 0);
  EXPECT_EQ(f.m_chunk[127], 0);
  EXPECT_FALSE(f.m_bUnicode);
  EXPECT_FALSE(f.m_bCreateAnsi);
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
}

TEST(OpenEncoding, RunTimeClassRecord) {
  const CRuntimeClass* rc = RUNTIME_CLASS(CTSMStdioFile);
  EXPECT_STREQ(rc->m_lpszClassName, "CTSMStdioFile");
  EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
  EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CFile));
  // Schema 0xFFFF and a null CreateObject are what MFC's DECLARE_DYNAMIC gives: type information
  // without creation at run time.
  EXPECT_EQ(rc->CreateObject(), nullptr);
  CTSMStdioFile f;
  EXPECT_TRUE(f.IsKindOf(RUNTIME_CLASS(CFile)));
  EXPECT_EQ(f.GetRuntimeClass(), rc);
}

TEST(OpenEncoding, FailedOpenLeavesTheObjectClosed) {
  TempDir dir;
  for (const std::string& path : {dir.Path("missing.txt"), dir.Path("")}) {
    CTSMStdioFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(Wide(path), kViewerFlags, &e)) << path;
    EXPECT_NE(e.m_cause, CFileException::none) << path;
    EXPECT_EQ(f.m_hFile, CFile::hFileNull) << path;
    // The exception argument is optional: without it the failure must still come back as FALSE.
    EXPECT_FALSE(f.Open(Wide(path), kViewerFlags, nullptr)) << path;
  }
  CTSMStdioFile f;
  EXPECT_FALSE(f.Open(nullptr, kViewerFlags));
}

TEST(OpenEncoding, OpeningAgainResetsTheReadState) {
  TempDir dir;
  std::string first = dir.Write("a.txt", "first line\nsecond\n");
  std::string second = dir.Write("b.txt", Utf16Bytes(u"other\n"));
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(first), kViewerFlags));
  EXPECT_EQ(ReadOneCall(f, 2047).text, std::u16string(u"first line"));
  f.Close();
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  EXPECT_EQ(f.GetReadPosition(), 11u);  // closing does not reset it
  ASSERT_TRUE(f.Open(Wide(second), kViewerFlags));
  EXPECT_TRUE(f.m_bUnicode);
  EXPECT_EQ(f.GetReadPosition(), 2u);
  EXPECT_EQ(f.m_nWindowBytes, 0u);
  EXPECT_TRUE(f.m_strPiece.IsEmpty());
  EXPECT_EQ(ReadOneCall(f, 2047).text, std::u16string(u"other"));
  // The window still holds bytes of the UTF-16 file here, so this open must drop both them and the
  // encoding flag.
  ASSERT_TRUE(f.Open(Wide(first), kViewerFlags));  // while open
  EXPECT_FALSE(f.m_bUnicode);
  EXPECT_EQ(ReadOneCall(f, 2047).text, std::u16string(u"first line"));
}

TEST(OpenEncoding, TheViewedFileKeepsWritersOut) {
  TempDir dir;
  std::string path = dir.Write("viewed.txt", "text\n");
  CTSMStdioFile viewer;
  ASSERT_TRUE(viewer.Open(Wide(path), kViewerFlags));
  CTSMStdioFile writer;
  writer.m_bCreateAnsi = TRUE;
  CFileException e;
  EXPECT_FALSE(writer.Open(Wide(path), CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  // modeCreate without modeNoTruncate empties a file, so the refusal has to come before the
  // truncation for the text to survive.
  EXPECT_EQ(ReadAll(path), "text\n");
  // The viewer flags shut out writers but not other readers.
  CTSMStdioFile secondViewer;
  EXPECT_TRUE(secondViewer.Open(Wide(path), kViewerFlags));
}
