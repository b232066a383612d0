/*
 * Checks how UTF-16 text becomes terminal cells: the total width, the characters and start column
 * of each cell, and the cutting of text at a column. The results depend on the process-wide
 * LC_CTYPE locale, so the fixture sets a UTF-8 one before each test and puts "C" back after it.
 * One test outside the fixture covers the "C" locale itself.
 */
#include "platform/term/cell_layout.h"

#include <gtest/gtest.h>

#include <clocale>

namespace orvela::platform::term {
namespace {

class CellLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  // Runs even when SetUp skipped, and keeps the UTF-8 locale from leaking into later tests of this
  // process.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

struct WidthCase {
  const char* what;
  std::u16string text;
  int width;
};

TEST_F(CellLayout, WidthsOfCharacterKinds) {
  // Widths count cells, not code units: "\x1b[2J" is one substitute plus three plain characters,
  // 4. The literal with \x01 is split because a following b would be read as another hex digit.
  const WidthCase cases[] = {
      {"empty", u"", 0},
      {"ascii", u"Hello", 5},
      {"cjk is wide", u"\u6F22\u5B57", 4},
      {"combining rides on its base", u"e\u0301a", 2},
      {"several marks on one base", u"a\u0301\u0302\u0303", 1},
      {"control shows one substitute", u"a\x01" u"b", 3},
      {"escape shows one substitute", u"\x1b[2J", 4},
      {"tab is unprintable here", u"\t", 1},
      {"lone low surrogate", u"x\xDC80y", 3},
      {"lone high surrogate at end", u"x\xD83D", 2},
      {"emoji outside the BMP is wide", u"\U0001F600", 2},
      {"leading combining mark gets a cell", u"\u0301x", 2},
  };
  for (const WidthCase& c : cases) EXPECT_EQ(CellsWidth(c.text), c.width) << c.what;
}

// Bidirectional and invisible format characters each show as one
// substitute cell, never raw: otherwise a line could display in an order
// other than its characters'.
TEST_F(CellLayout, FormatCharactersShowAsSubstitutes) {
  const char32_t format[] = {0x061C, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2028, 0x2029,
                             0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x2064, 0x2066, 0x2067,
                             0x2068, 0x2069, 0x206F, 0xFEFF, 0xFFF9, 0xFFFB, 0x1D173, 0xE0001, 0xE007F};
  for (char32_t c : format) {
    std::u16string text = u"a";
    if (c > 0xFFFF) {
      // Builds a surrogate pair by hand: 0x1D173 less 0x10000 is 0xD173, giving 0xD834 and 0xDD73.
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
    text += u"b";
    auto cells = LayoutCells(text);
    ASSERT_EQ(cells.size(), 3u) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(cells[0].chars, std::u32string(U"a")) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(cells[1].chars, std::u32string(1, SubstituteCharacter())) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(cells[2].chars, std::u32string(U"b")) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(cells[2].column, 2);
  }
  // Combining marks and punctuation nearby are untouched.
  EXPECT_EQ(CellsWidth(u"e\u0301"), 1);
  EXPECT_EQ(LayoutCells(u"\u2010").front().chars, std::u32string(U"\u2010"));
}

TEST_F(CellLayout, CellsCarryColumnsAndCombiningCharacters) {
  // The wide character covers columns 1 and 2, so e starts at 3; its mark takes no column, which
  // puts the control character at 4.
  auto cells = LayoutCells(u"a\u6F22e\u0301\x07");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].column, 0);
  EXPECT_EQ(cells[1].column, 1);
  EXPECT_EQ(cells[1].width, 2);
  EXPECT_EQ(cells[2].column, 3);
  EXPECT_EQ(cells[2].chars, std::u32string(U"e\u0301"));
  EXPECT_EQ(cells[3].column, 4);
  EXPECT_EQ(cells[3].chars, std::u32string(1, SubstituteCharacter()));
  EXPECT_EQ(SubstituteCharacter(), U'\uFFFD');
}

TEST_F(CellLayout, SurrogatePairIsOneCharacter) {
  auto cells = LayoutCells(u"\U0001F600!");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].chars, std::u32string(U"\U0001F600"));
  EXPECT_EQ(cells[1].column, 2);
}

TEST_F(CellLayout, MarksBeyondWhatACellHoldsAreDropped) {
  std::u16string text = u"a";
  // Ten marks overfill the cell only while kMaxCombining is below 10; raise the count if that
  // limit grows.
  for (int i = 0; i < 10; ++i) text += u'\u0301';
  text += u"b";
  auto cells = LayoutCells(text);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(static_cast<int>(cells[0].chars.size()), 1 + kMaxCombining);
  EXPECT_EQ(cells[1].chars, std::u32string(U"b"));
}

TEST_F(CellLayout, LimitStopsAtTheColumn) {
  // The limit applies to where a cell starts: the wide one starts at 2 and is kept though it ends
  // past 3, while c would start at 4.
  auto cells = LayoutCells(u"ab\u6F22cd", 3);
  // "a", "b" and the wide character that starts at column 2.
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2].column, 2);
}

TEST_F(CellLayout, FitToColumnsNeverSplitsAWideCharacter) {
  // Here the end counts, unlike the limit of LayoutCells: the wide character would fill columns 2
  // and 3, so a limit of 3 drops it whole and 4 keeps it.
  EXPECT_EQ(FitToColumns(u"ab\u6F22cd", 3), u"ab");
  EXPECT_EQ(FitToColumns(u"ab\u6F22cd", 4), u"ab\u6F22");
  EXPECT_EQ(FitToColumns(u"e\u0301x", 1), u"e\u0301");
  EXPECT_EQ(FitToColumns(u"abc", 0), u"");
  EXPECT_EQ(FitToColumns(u"abc", 10), u"abc");
}

// Has its own suite name because GoogleTest does not allow TEST and TEST_F to share one.
TEST(CellLayoutPlainLocale, EverythingBeyondAsciiIsASubstituteQuestionMark) {
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(SubstituteCharacter(), U'?');
  auto cells = LayoutCells(u"a\u00E9");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1].chars, std::u32string(U"?"));
}

}  // namespace
}  // namespace orvela::platform::term
