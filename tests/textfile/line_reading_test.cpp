// Line reading: one table of cases run on the same text stored as 8-bit text
// (under a single-byte and under the UTF-8 code page, which must agree on
// ASCII) and as UTF-16 with and without the mark; then what is particular to
// each encoding.
#include <gtest/gtest.h>

#include "tests/textfile/line_calls.h"

using namespace orvela::testing;

namespace {

// One expected call; no text stands for a null return. The position counts what has been consumed,
// dropped CRs and the LF included, not what was delivered.
struct Expected {
  std::optional<std::u16string> text;
  std::size_t after;  // in characters of the text
};

// The calls must end with the null one, because ReadAllCalls stops there and the number of calls
// is compared too.
struct LineCase {
  const char* name;
  std::u16string content;  // ASCII only, so every encoding stores it one unit per character
  UINT nMax;
  std::vector<Expected> calls;
};

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

std::vector<LineCase> Cases() {
  // The NUL stands at 10 and the LF at 61, so the first line ends at 62; 100 more and an LF make
  // 163, and tail with its LF makes 168.
  const std::u16string nulLine = Repeat(u'a', 10) + u'\0' + Repeat(u'b', 50) + u'\n' +
                                 Repeat(u'c', 100) + u"\ntail\n";
  // nMax counts the terminator, so a call delivers at most nMax - 1 characters. A line of 2046
  // fills the first call and leaves its LF to the next, which returns an empty line and ends at
  // 2047. 5000 characters come as 2046, 2046 and 908, the last call taking the LF as well.
  // Literals that contain NULs are given a length, since they would otherwise stop at the first
  // one.
  return {
      {"empty lines", u"\n\r\nx", 2047, {{u"", 1}, {u"", 3}, {u"x", 4}, {std::nullopt, 4}}},
      {"CR inside a line is dropped", u"a\rb\n", 2047, {{u"ab", 4}, {std::nullopt, 4}}},
      {"lone CR at the end", u"ab\r", 2047, {{u"ab", 3}, {std::nullopt, 3}}},
      {"last line without LF", u"one\ntwo", 2047, {{u"one", 4}, {u"two", 7}, {std::nullopt, 7}}},
      {"CR LF split across two pieces", Repeat(u'x', 126) + u"\r\ny", 2047,
       {{Repeat(u'x', 126), 128}, {u"y", 129}, {std::nullopt, 129}}},
      {"line of nMax - 1 characters", Repeat(u'a', 2046) + u"\n", 2047,
       {{Repeat(u'a', 2046), 2046}, {u"", 2047}, {std::nullopt, 2047}}},
      {"capacity 1 delivers nothing", u"abc\n", 1, {{std::nullopt, 0}}},
      {"capacity 0 delivers nothing", u"abc\n", 0, {{std::nullopt, 0}}},
      {"capacity 2", u"ab\n", 2, {{u"a", 1}, {u"b", 2}, {u"", 3}, {std::nullopt, 3}}},
      {"a NUL is a character and the LF after it ends the line", nulLine, 2047,
       {{Repeat(u'a', 10) + u'\0' + Repeat(u'b', 50), 62},
        {Repeat(u'c', 100), 163},
        {u"tail", 168},
        {std::nullopt, 168}}},
      {"NULs start a line, and NULs alone form the last one", std::u16string(u"ab\n\0x\n\0\0\0", 9), 2047,
       {{u"ab", 3}, {std::u16string(u"\0x", 2), 6}, {std::u16string(3, u'\0'), 9}, {std::nullopt, 9}}},
      {"NUL beside CR LF, across a piece's end", Repeat(u'n', 125) + std::u16string(u"\0\r\n\0", 4), 2047,
       {{Repeat(u'n', 125) + u'\0', 128}, {std::u16string(1, u'\0'), 129}, {std::nullopt, 129}}},
      {"NULs count against the capacity", std::u16string(u"ab\0\0\0c\n", 7), 3,
       {{u"ab", 2}, {std::u16string(u"\0\0", 2), 4}, {std::u16string(u"\0c", 2), 6}, {u"", 7}, {std::nullopt, 7}}},
      {"a chunk of CRs only gives an empty piece", Repeat(u'\r', 127) + u"ab\n", 2047,
       {{u"ab", 130}, {std::nullopt, 130}}},
      {"5000 characters with capacity 2047", Repeat(u'q', 5000) + u"\nz", 2047,
       {{Repeat(u'q', 2046), 2046},
        {Repeat(u'q', 2046), 4092},
        {Repeat(u'q', 908), 5001},
        {u"z", 5002},
        {std::nullopt, 5002}}},
      {"capacity 3 walks a line two at a time", u"abcde\nf", 3,
       {{u"ab", 2}, {u"cd", 4}, {u"e", 6}, {u"f", 7}, {std::nullopt, 7}}},
  };
}

// mark may be true only together with utf16: Store ignores it for 8-bit text, but the expected
// positions would still move by two bytes.
struct Storage {
  const char* name;
  const char* codePage;
  bool utf16;
  bool mark;
};

const Storage kStorages[] = {
    {"8-bit, single-byte code page", "ISO-8859-1", false, false},
    {"8-bit, UTF-8 code page", "UTF-8", false, false},
    {"UTF-16 with mark", "ISO-8859-1", true, true},
    {"UTF-16 without mark", "ISO-8859-1", true, false},
};

// Narrowing to one byte loses nothing only while the text is ASCII, as LineCase demands.
std::string Store(const Storage& s, const std::u16string& text) {
  if (s.utf16) return Utf16Bytes(text, s.mark);
  std::string out;
  for (char16_t c : text) out += static_cast<char>(c);
  return out;
}

}  // namespace

TEST(LineReading, SameResultsAndPositionsInEveryEncoding) {
  for (const Storage& storage : kStorages) {
    // Set before Open, because a file keeps the code page that was in force when it was opened.
    CodePageScope scope(storage.codePage);
    // An expected position of 4 characters becomes byte 4 in 8-bit text, 8 in UTF-16 without a
    // mark and 10 behind the two-byte mark.
    const ULONGLONG origin = storage.mark ? 2 : 0;
    const ULONGLONG cs = storage.utf16 ? 2 : 1;
    for (const LineCase& c : Cases()) {
      SCOPED_TRACE(std::string(storage.name) + ": " + c.name);
      TempDir dir;
      CTSMStdioFile f;
      ASSERT_TRUE(f.Open(Wide(dir.Write("t.txt", Store(storage, c.content))), kViewerFlags));
      ASSERT_EQ(f.m_bUnicode, storage.utf16 ? TRUE : FALSE);
      // One call more than expected is allowed, so that a reader that does not stop in time shows
      // up as a wrong count instead of running on to the default limit.
      std::vector<LineCall> calls = ReadAllCalls(f, c.nMax, c.calls.size() + 1);
      ASSERT_EQ(calls.size(), c.calls.size());
      for (std::size_t k = 0; k < calls.size(); ++k) {
        EXPECT_EQ(calls[k].text, c.calls[k].text) << "call " << k << ": " << Printable(calls[k].text);
        EXPECT_EQ(calls[k].after, origin + cs * c.calls[k].after) << "call " << k;
      }
      ExpectSeekBack(f, calls, c.nMax);
    }
  }
}

// How far m_chunk has grown changes no result, NUL characters included: a
// fresh object and one whose chunk has grown read the same calls.
TEST(LineReading, Utf16ResultsDoNotDependOnTheChunkGrowth) {
  std::u16string text;
  for (int k = 0; k < 40; ++k) {
    // Line lengths run from 0 to 2910 (at k = 30): with a small capacity a line takes many calls,
    // with 5000 it fits in one. Every third line also gets 1 to 7 NULs before its CR LF.
    text += std::u16string(static_cast<std::size_t>(k * 97 % 3000), static_cast<char16_t>(u'a' + k % 26));
    if (k % 3 == 0) text += std::u16string(static_cast<std::size_t>(k % 7 + 1), u'\0');
    text += u"\r\n";
  }
  text += u"\r\r\rend";
  TempDir dir;
  std::string path = dir.Write("g.txt", Utf16Bytes(text));
  for (UINT nMax : {2u, 3u, 100u, 2047u, 5000u}) {
    CTSMStdioFile fresh;
    ASSERT_TRUE(fresh.Open(Wide(path), kViewerFlags));
    std::vector<LineCall> first = ReadAllCalls(fresh, nMax);
    CTSMStdioFile grown;
    ASSERT_TRUE(grown.Open(Wide(path), kViewerFlags));
    ReadAllCalls(grown, 5000);
    // Without this growth the comparison would prove nothing; 5000 characters of two bytes need a
    // chunk of 10000.
    ASSERT_GE(grown.m_chunk.GetSize(), 10000);
    // Back to just behind the two-byte mark, where a freshly opened file starts reading.
    grown.Seek(2, CFile::begin);
    std::vector<LineCall> second = ReadAllCalls(grown, nMax);
    ASSERT_EQ(first.size(), second.size()) << nMax;
    for (std::size_t k = 0; k < first.size(); ++k) {
      EXPECT_EQ(first[k].text, second[k].text) << nMax << " call " << k;
      EXPECT_EQ(first[k].after, second[k].after) << nMax << " call " << k;
    }
    ExpectSeekBack(fresh, first, nMax);
  }
}

TEST(LineReading, NullResultLeavesAnEmptyDestinationUnlessCapacityIsZero) {
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("t.txt", "ab")), kViewerFlags));
  char16_t buf[8] = {u'#', u'#', 0};
  // There is no room even for the terminator, so the buffer keeps its marker.
  EXPECT_EQ(f.ReadString(buf, 0), nullptr);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_NE(f.ReadString(buf, 8), nullptr);
  // Marked again, so that the zero found below can only come from the next call.
  buf[0] = u'#';
  EXPECT_EQ(f.ReadString(buf, 8), nullptr);
  EXPECT_EQ(buf[0], 0);
}

TEST(LineReading, Utf16OddBytesLineEndsAndCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Expected> calls;  // after: in bytes here
  };
  // Positions include the two-byte mark: a and the LF end at 6, and the null call consumes the odd
  // seventh byte. 010A and 0A0A contain the byte 0A without being the unit 000A, so a search by
  // bytes would end that line too early. The first literal is split because the a after \xFE would
  // be read as another hex digit.
  const Case cases[] = {
      {"odd byte count: the last byte never forms a character",
       std::string("\xFF\xFE" "a\0\n\0b", 7), {{u"a", 6}, {std::nullopt, 7}}},
      {"one-byte file", "A", {{std::nullopt, 1}}},
      {"only the unit 000A ends a line", Utf16Bytes(u"\u010Ax\u0A0A\n"), {{u"\u010Ax\u0A0A", 10}, {std::nullopt, 10}}},
      {"the unit 0000 is a character", Utf16Bytes(std::u16string(u"ab\0cd\nef", 8)),
       {{std::u16string(u"ab\0cd", 5), 14}, {u"ef", 18}, {std::nullopt, 18}}},
      {"non-ASCII text is taken unchanged", Utf16Bytes(u"\u00E9\u4E2D\U0001F600\r\n"),
       {{u"\u00E9\u4E2D\U0001F600", 14}, {std::nullopt, 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(dir.Write("u.txt", c.bytes)), kViewerFlags));
    ASSERT_TRUE(f.m_bUnicode);
    std::vector<LineCall> calls = ReadAllCalls(f, 2047, c.calls.size() + 1);
    ASSERT_EQ(calls.size(), c.calls.size());
    for (std::size_t k = 0; k < calls.size(); ++k) {
      EXPECT_EQ(calls[k].text, c.calls[k].text) << "call " << k << ": " << Printable(calls[k].text);
      EXPECT_EQ(calls[k].after, c.calls[k].after) << "call " << k;
    }
    ExpectSeekBack(f, calls, 2047);
  }
}

TEST(LineReading, ChunkGrowsInUtf16AndNeverShrinks) {
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("u.txt", Utf16Bytes(std::u16string(5000, u'w') + u"\nshort\n"))),
                     kViewerFlags));
  EXPECT_EQ(f.m_chunk.GetSize(), 128);
  // The first call asks 128 characters (256 bytes), then 256, 512, 1024 and
  // 131: the pieces have 127 + 255 + 511 + 1023 + 130 characters.
  BOOL ended = FALSE;
  // Requests double with the chunk until the capacity of 2047 limits them: the first four pieces
  // deliver 1916 characters, which leaves 2047 - 1916 = 131. Each piece is one character shorter
  // than its request.
  const UINT asks[] = {128, 256, 512, 1024, 131};
  // In bytes, two per character asked; 131 characters need only 262, so the chunk stays at 2048.
  const long long sizes[] = {256, 512, 1024, 2048, 2048};
  const int lengths[] = {127, 255, 511, 1023, 130};
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(f.ReadLinePiece(asks[k], ended));
    EXPECT_EQ(f.m_chunk.GetSize(), sizes[k]) << k;
    EXPECT_EQ(f.m_strPiece.GetLength(), lengths[k]) << k;
    EXPECT_FALSE(ended);
  }
  // The buffer form on a fresh object: the 2046 characters above, then one
  // piece of 2047 characters asked at once.
  CTSMStdioFile h;
  ASSERT_TRUE(h.Open(Wide(dir.Path("u.txt")), kViewerFlags));
  EXPECT_EQ(ReadOneCall(h, 2047).text->size(), 2046u);
  EXPECT_EQ(h.m_chunk.GetSize(), 2048);
  EXPECT_EQ(ReadOneCall(h, 2047).text->size(), 2046u);
  // 2047 characters at two bytes each.
  EXPECT_EQ(h.m_chunk.GetSize(), 4094);
  EXPECT_EQ(ReadOneCall(h, 2047).text->size(), 908u);
  EXPECT_EQ(ReadOneCall(h, 2047).text, std::u16string(u"short"));
  EXPECT_EQ(h.m_chunk.GetSize(), 4094);
  // The string form asks for the chunk's size in characters and never grows it.
  CTSMStdioFile g;
  ASSERT_TRUE(g.Open(Wide(dir.Path("u.txt")), kViewerFlags));
  CString line;
  ASSERT_TRUE(g.ReadString(line));
  EXPECT_EQ(line.GetLength(), 5000);
  EXPECT_EQ(g.m_chunk.GetSize(), 128);
  // The mark, then 5000 characters and the LF.
  EXPECT_EQ(g.GetReadPosition(), 2u + 5001 * 2);
}

TEST(LineReading, EightBitLongLinesAreGatheredIn127CharacterPieces) {
  CodePageScope scope("ISO-8859-1");
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("a.txt", std::string(3000, 'k') + "\n")), kViewerFlags));
  // The buffer form's loop, step by step: 16 pieces of 127, one of 14, then
  // a request for 1 character that delivers nothing.
  UINT remaining = 2047;
  std::vector<int> pieces;
  BOOL ended = FALSE;
  for (;;) {
    // At first min(2047, 128) asks 128 and yields 127. After 16 such pieces 2047 - 2032 = 15 are
    // left, which yields 14, and the last 1 has room for the terminator only.
    UINT ask = std::min<UINT>(remaining, static_cast<UINT>(f.m_chunk.GetSize()));
    if (!f.ReadLinePiece(ask, ended)) {
      EXPECT_EQ(ask, 1u);
      break;
    }
    pieces.push_back(f.m_strPiece.GetLength());
    remaining -= static_cast<UINT>(f.m_strPiece.GetLength());
  }
  std::vector<int> expected(16, 127);
  expected.push_back(14);
  EXPECT_EQ(pieces, expected);
  EXPECT_EQ(f.m_chunk.GetSize(), 128);
  EXPECT_EQ(f.GetReadPosition(), 2046u);
}

TEST(LineReading, ReadLinePieceEdges) {
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("p.txt", "ab\ncd")), kViewerFlags));
  // Neither TRUE nor FALSE, so that a write of either would show.
  BOOL ended = 7;
  EXPECT_FALSE(f.ReadLinePiece(0, ended));
  EXPECT_EQ(ended, 7);  // untouched
  ASSERT_TRUE(f.ReadLinePiece(100, ended));
  EXPECT_EQ(f.m_strPiece, CString(u"ab"));
  EXPECT_TRUE(ended);
  EXPECT_EQ(f.GetReadPosition(), 3u);
  ASSERT_TRUE(f.ReadLinePiece(100, ended));
  EXPECT_EQ(f.m_strPiece, CString(u"cd"));
  // The text ran out before an LF came: the piece is delivered all the same, and only the next
  // call reports the end.
  EXPECT_FALSE(ended);
  EXPECT_FALSE(f.ReadLinePiece(100, ended));
  EXPECT_EQ(f.m_strPiece, CString(u"cd"));  // keeps its previous text
}

TEST(LineReading, StringFormReadsWholeLines) {
  for (const Storage& storage : kStorages) {
    SCOPED_TRACE(storage.name);
    CodePageScope scope(storage.codePage);
    TempDir dir;
    // 4000 characters far exceed the chunk, so the first line has to be joined from pieces; then
    // come an empty line and one without an LF.
    const std::u16string content = std::u16string(4000, u'L') + u"\r\n\nlast";
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(dir.Write("s.txt", Store(storage, content))), kViewerFlags));
    // Reused for every call, so the empty results also show that the old text is cleared, at the
    // end of the file too.
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, CString(std::u16string(4000, u'L')));
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, CString(u"last"));
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(f.m_chunk.GetSize(), 128);
  }
}

TEST(LineReading, TheCodePageIsTheOneInForceWhenTheFileOpened) {
  TempDir dir;
  // The byte E9 is 00E9 in ISO-8859-1 and 0418 in KOI8-R, so the text tells which code page was
  // applied. Two lines let f be read once inside the other scope and once after it.
  const std::string path = dir.Write("c.txt", "caf\xE9\ncaf\xE9\n");
  CTSMStdioFile f;
  {
    CodePageScope latin1("ISO-8859-1");
    ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
  }
  {
    CodePageScope koi8("KOI8-R");  // changed after the opening: not used
    EXPECT_EQ(ReadOneCall(f, 2047).text, u"caf\u00E9");
    CTSMStdioFile g;
    ASSERT_TRUE(g.Open(Wide(path), kViewerFlags));
    EXPECT_EQ(ReadOneCall(g, 2047).text, u"caf\u0418");  // a new opening takes the new one
  }
  EXPECT_EQ(ReadOneCall(f, 2047).text, u"caf\u00E9");
}

TEST(LineReading, SingleByteCodePagesConvertEachByte) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::u16string line;
  };
  // Each byte gives one character, so the position after the call is the whole size: 4 in the
  // CP1252 row, three characters and the LF. There 0x80 must become the euro sign, which
  // ISO-8859-1 does not have.
  const Case cases[] = {
      {"ISO-8859-1", "caf\xE9\n", u"caf\u00E9"},
      {"CP1252", "\x80 5\n", u"\u20AC 5"},
      {"KOI8-R", "\xC1\xC2\n", u"\u0430\u0431"},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.charset);
    TempDir dir;
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(dir.Write("c.txt", c.bytes)), kViewerFlags));
    LineCall call = ReadOneCall(f, 2047);
    EXPECT_EQ(call.text, c.line) << c.charset;
    EXPECT_EQ(call.after, c.bytes.size()) << c.charset;
  }
}
