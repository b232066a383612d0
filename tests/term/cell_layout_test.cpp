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
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

struct WidthCase {
  const char* what;
  std::u16string text;
  int width;
};

TEST_F(CellLayout, WidthsOfCharacterKinds) {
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

TEST_F(CellLayout, CellsCarryColumnsAndCombiningCharacters) {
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
  for (int i = 0; i < 10; ++i) text += u'\u0301';
  text += u"b";
  auto cells = LayoutCells(text);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(static_cast<int>(cells[0].chars.size()), 1 + kMaxCombining);
  EXPECT_EQ(cells[1].chars, std::u32string(U"b"));
}

TEST_F(CellLayout, LimitStopsAtTheColumn) {
  auto cells = LayoutCells(u"ab\u6F22cd", 3);
  // "a", "b" and the wide character that starts at column 2.
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2].column, 2);
}

TEST_F(CellLayout, FitToColumnsNeverSplitsAWideCharacter) {
  EXPECT_EQ(FitToColumns(u"ab\u6F22cd", 3), u"ab");
  EXPECT_EQ(FitToColumns(u"ab\u6F22cd", 4), u"ab\u6F22");
  EXPECT_EQ(FitToColumns(u"e\u0301x", 1), u"e\u0301");
  EXPECT_EQ(FitToColumns(u"abc", 0), u"");
  EXPECT_EQ(FitToColumns(u"abc", 10), u"abc");
}

TEST(CellLayoutPlainLocale, EverythingBeyondAsciiIsASubstituteQuestionMark) {
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(SubstituteCharacter(), U'?');
  auto cells = LayoutCells(u"a\u00E9");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1].chars, std::u32string(U"?"));
}

}  // namespace
}  // namespace orvela::platform::term
