// 8-bit files under a UTF-8 code page: strict decoding, byte-exact positions,
// pieces that never split a sequence, and progress for any capacity of 3 or more.
#include <random>

#include <gtest/gtest.h>

#include "platform/utf8.h"
#include "tests/textfile/line_calls.h"

using namespace orvela::testing;

namespace {

// The whole line decoded at once: the reference the pieces must add up to.
std::u16string DecodeWhole(const std::string& bytes) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    auto s = orvela::platform::DecodeUtf8(p + i, bytes.size() - i);
    if (s.kind != orvela::platform::Utf8Kind::valid) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (s.codePoint != U'\r') orvela::platform::AppendUtf16(out, s.codePoint);
    i += s.length;
  }
  return out;
}

}  // namespace

TEST(Utf8Reading, Decoding) {
  CodePageScope scope("UTF-8");
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string line;
  };
  const Case cases[] = {
      {"valid sequences", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z\n", u"a\u00E9\u4E2D\U0001F600z"},
      {"stray continuation", "a\x80z\n", u"a\uFFFDz"},
      {"overlong", "\xC0\xAF\xE0\x80\xAF\n", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80\n", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80\n", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"interrupted", "\xE4\xB8z\n", u"\uFFFD\uFFFDz"},
      {"cut by the line end", "x\xF0\x9F\x98\n", u"x\uFFFD\uFFFD\uFFFD"},
      {"cut by the end of the file", "x\xE4\xB8", u"x\uFFFD\uFFFD"},
      {"CR removed, CR LF ends", "a\rb\r\n", u"ab"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CTSMStdioFile f;
    ASSERT_TRUE(f.Open(Wide(dir.Write("u8.txt", c.bytes)), kViewerFlags));
    ASSERT_FALSE(f.m_bUnicode);
    LineCall call = ReadOneCall(f, 2047);
    EXPECT_EQ(call.text, c.line) << c.name << ": " << Printable(call.text);
    EXPECT_EQ(call.after, c.bytes.size()) << c.name;
  }
}

TEST(Utf8Reading, PiecesNeverSplitASequence) {
  CodePageScope scope("UTF-8");
  // 126 ASCII bytes, then a three-byte character across the end of the first
  // 127-byte piece.
  const std::string line = std::string(126, 'a') + "\xE4\xB8\xAD" + "b\n";
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("u8.txt", line + "next\n")), kViewerFlags));
  BOOL ended = FALSE;
  ASSERT_TRUE(f.ReadLinePiece(128, ended));
  EXPECT_EQ(f.m_strPiece, CString(std::u16string(126, u'a')));
  EXPECT_EQ(f.GetReadPosition(), 126u);  // before the cut character
  ASSERT_TRUE(f.ReadLinePiece(128, ended));
  EXPECT_EQ(f.m_strPiece, CString(u"\u4E2Db"));
  EXPECT_TRUE(ended);
  EXPECT_EQ(f.GetReadPosition(), line.size());

  struct Case {
    UINT nMax;
    std::vector<std::pair<std::u16string, ULONGLONG>> calls;
  };
  const Case cases[] = {
      {2047, {{std::u16string(126, u'a') + u"\u4E2Db", 131}, {u"next", 136}}},
      // 127 units fit: the character is taken on its own once the ASCII is in.
      {128, {{std::u16string(126, u'a') + u"\u4E2D", 129}, {u"b", 131}, {u"next", 136}}},
      {127, {{std::u16string(126, u'a'), 126}, {u"\u4E2Db", 131}, {u"next", 136}}},
  };
  for (const Case& c : cases) {
    f.Seek(0, CFile::begin);
    std::vector<LineCall> calls = ReadAllCalls(f, c.nMax);
    ASSERT_EQ(calls.size(), c.calls.size() + 1) << c.nMax;
    for (std::size_t k = 0; k < c.calls.size(); ++k) {
      EXPECT_EQ(calls[k].text, c.calls[k].first) << c.nMax << " call " << k << ": " << Printable(calls[k].text);
      EXPECT_EQ(calls[k].after, c.calls[k].second) << c.nMax << " call " << k;
    }
    ExpectSeekBack(f, calls, c.nMax);
  }
}

TEST(Utf8Reading, CharactersAboveFFFFCountTwiceForTheCapacity) {
  CodePageScope scope("UTF-8");
  TempDir dir;
  CTSMStdioFile f;
  ASSERT_TRUE(f.Open(Wide(dir.Write("u8.txt", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\na\xF0\x9F\x98\x80\n")),
                     kViewerFlags));
  std::vector<LineCall> calls = ReadAllCalls(f, 3);
  const std::vector<std::pair<std::u16string, ULONGLONG>> expected = {
      {u"\U0001F600", 4}, {u"\U0001F601", 8}, {u"", 9}, {u"a", 10}, {u"\U0001F600", 14}, {u"", 15}};
  ASSERT_EQ(calls.size(), expected.size() + 1);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(calls[k].text, expected[k].first) << "call " << k << ": " << Printable(calls[k].text);
    EXPECT_EQ(calls[k].after, expected[k].second) << "call " << k;
  }
  EXPECT_FALSE(calls.back().text);
  ExpectSeekBack(f, calls, 3);
  // A piece with room for one unit cannot take a pair: it delivers nothing
  // and leaves the position where it was.
  f.Seek(0, CFile::begin);
  BOOL ended = FALSE;
  EXPECT_FALSE(f.ReadLinePiece(2, ended));
  EXPECT_EQ(f.GetReadPosition(), 0u);
  f.Seek(10, CFile::begin);
  EXPECT_FALSE(f.ReadLinePiece(2, ended));
  EXPECT_EQ(f.GetReadPosition(), 10u);
}

// Random mixtures of valid and invalid sequences, line ends and CRs, read
// with every small capacity: every call makes progress, null comes only at
// the end of the file, the pieces of a line add up to the line decoded at
// once, and every call can be repeated by seeking back.
TEST(Utf8Reading, AnyCapacityOfThreeOrMoreReadsEverything) {
  CodePageScope scope("UTF-8");
  const char* const atoms[] = {"a", "b", " ", "\r", "\n", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD",
                               "\xF0\x9F\x98\x80", "\x80", "\xC3", "\xE4\xB8", "\xF0\x9F\x98",
                               "\xED\xA0\x80", "\xC0\xAF", "\xFF"};
  std::mt19937 gen(2024);
  for (int round = 0; round < 30; ++round) {
    std::string bytes = "xy";  // an 8-bit file
    const int n = 50 + static_cast<int>(gen() % 400);
    for (int k = 0; k < n; ++k) bytes += atoms[gen() % std::size(atoms)];
    if (round % 3 == 0) bytes += "\xF0\x9F";  // cut by the end of the file
    if (round % 5 == 1) bytes += "\n\r\r";    // a last line of CRs only
    // The lines as they must come back: split at LF, each decoded whole.
    std::vector<std::u16string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = bytes.find('\n', from)) != std::string::npos; from = at + 1)
      lines.push_back(DecodeWhole(bytes.substr(from, at - from)));
    if (from < bytes.size()) lines.push_back(DecodeWhole(bytes.substr(from)));

    TempDir dir;
    std::string path = dir.Write("r.txt", bytes);
    for (UINT nMax : {3u, 4u, 5u, 7u, 16u, 127u, 128u, 129u, 2047u}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", capacity " + std::to_string(nMax));
      CTSMStdioFile f;
      ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
      std::vector<LineCall> calls = ReadAllCalls(f, nMax, 100000);
      // Null only at the end: after it nothing is left but CRs, now consumed.
      ASSERT_FALSE(calls.back().text);
      EXPECT_EQ(calls.back().after, bytes.size());
      EXPECT_EQ(bytes.find_first_not_of('\r', calls.back().before), std::string::npos);
      std::vector<std::u16string> got;
      std::u16string current;
      bool open = false;
      for (std::size_t k = 0; k + 1 < calls.size(); ++k) {
        ASSERT_GT(calls[k].after, calls[k].before) << "no progress at " << calls[k].before;
        current += *calls[k].text;
        open = true;
        // A call ends a line when it consumed an LF as its last byte.
        if (bytes[calls[k].after - 1] == '\n') {
          got.push_back(current);
          current.clear();
          open = false;
        }
      }
      if (open) got.push_back(current);
      // A line made of CRs only, at the end without LF, delivers nothing.
      if (!lines.empty() && lines.back().empty() && bytes.back() != '\n' && got.size() + 1 == lines.size())
        got.push_back(u"");
      EXPECT_EQ(got, lines);
      ExpectSeekBack(f, calls, nMax);
    }
  }
}

// For ASCII, the UTF-8 code page gives exactly what a single-byte one gives.
TEST(Utf8Reading, AsciiReadsAsUnderASingleByteCodePage) {
  const char alphabet[] = {'a', 'b', 'c', ' ', '\t', '\r', '\n', '\0', 'z'};
  std::mt19937 gen(99);
  for (int round = 0; round < 20; ++round) {
    std::string bytes = "ok";
    const int n = 100 + static_cast<int>(gen() % 600);
    for (int k = 0; k < n; ++k) bytes += alphabet[gen() % std::size(alphabet)];
    TempDir dir;
    std::string path = dir.Write("a.txt", bytes);
    for (UINT nMax : {1u, 2u, 3u, 5u, 64u, 127u, 128u, 129u, 2047u}) {
      std::vector<LineCall> single, utf8;
      {
        CodePageScope scope("ISO-8859-1");
        CTSMStdioFile f;
        ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
        single = ReadAllCalls(f, nMax, 100000);
      }
      {
        CodePageScope scope("UTF-8");
        CTSMStdioFile f;
        ASSERT_TRUE(f.Open(Wide(path), kViewerFlags));
        utf8 = ReadAllCalls(f, nMax, 100000);
      }
      ASSERT_EQ(single.size(), utf8.size()) << "round " << round << " capacity " << nMax;
      for (std::size_t k = 0; k < single.size(); ++k) {
        EXPECT_EQ(single[k].text, utf8[k].text) << "round " << round << " capacity " << nMax << " call " << k;
        EXPECT_EQ(single[k].after, utf8[k].after) << "round " << round << " capacity " << nMax << " call " << k;
      }
    }
  }
}
