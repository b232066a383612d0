// The piece rules on their own: the measured length of a piece is the length
// of its text, and line ends are found in the converted text whatever bytes
// the code page gives LF.
#include <random>

#include <gtest/gtest.h>

#include "textfile/piece_rules.h"

using orvela::platform::CodePage;
using orvela::textfile::ConvertPieceText;
using orvela::textfile::FindPieceBounds;
using orvela::textfile::PieceTextLength;
using orvela::textfile::TextEncoding;

TEST(PieceRules, MeasuredLengthIsTheConvertedLength) {
  const CodePage latin1 = *CodePage::ForCharset("ISO-8859-1");
  const CodePage utf8 = CodePage::Utf8();
  const std::pair<TextEncoding, const CodePage*> encodings[] = {
      {TextEncoding::utf16le, &latin1}, {TextEncoding::singleByte, &latin1}, {TextEncoding::utf8, &utf8}};
  std::mt19937 gen(5);
  const unsigned char common[] = {'\r', '\n', 0, 'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x80};
  for (int round = 0; round < 2000; ++round) {
    std::vector<unsigned char> bytes(gen() % 300);
    for (auto& b : bytes) b = gen() % 3 ? common[gen() % std::size(common)] : static_cast<unsigned char>(gen());
    for (auto [encoding, cp] : encodings) {
      auto bounds = FindPieceBounds(bytes.data(), bytes.size(), encoding, round % 2 == 0, *cp);
      CString text;
      ConvertPieceText(bytes.data(), bounds.textBytes, encoding, *cp, text);
      EXPECT_EQ(static_cast<std::size_t>(text.GetLength()),
                PieceTextLength(bytes.data(), bounds.textBytes, encoding, *cp));
      EXPECT_EQ(text.Find(u'\r'), -1);
      EXPECT_LE(bounds.textBytes, bounds.consumed);
      EXPECT_LE(bounds.consumed, bytes.size());
      if (!bytes.empty() && bounds.wholeCharacterBytes == 0) {
        EXPECT_GT(bounds.consumed, 0u);
      }
    }
  }
}

TEST(PieceRules, LineEndsAreFoundInTheConvertedText) {
  // In EBCDIC the LF character is the byte 25 and the byte 0A is another one.
  auto ebcdic = CodePage::ForCharset("IBM037");
  ASSERT_TRUE(ebcdic);
  EXPECT_FALSE(ebcdic->LfIsAscii());
  EXPECT_TRUE(CodePage::ForCharset("ISO-8859-1")->LfIsAscii());
  const unsigned char bytes[] = {0xC1, 0x0A, 0xC2, 0x25, 0xC3};
  auto bounds = FindPieceBounds(bytes, sizeof bytes, TextEncoding::singleByte, false, *ebcdic);
  EXPECT_TRUE(bounds.lineEnded);
  EXPECT_EQ(bounds.textBytes, 3u);
  EXPECT_EQ(bounds.consumed, 4u);
  CString text;
  ConvertPieceText(bytes, bounds.textBytes, TextEncoding::singleByte, *ebcdic, text);
  EXPECT_EQ(text, CString(u"A\u008EB"));
  const unsigned char latin[] = {'A', 0x0A, 'B'};
  bounds = FindPieceBounds(latin, sizeof latin, TextEncoding::singleByte, false, *CodePage::ForCharset("ISO-8859-1"));
  EXPECT_TRUE(bounds.lineEnded);
  EXPECT_EQ(bounds.textBytes, 1u);
}
