/*
 * Checks the layout of a message box: the text is wrapped, the box is sized from text or caption
 * and centred, and the text and button are placed inside it. Positions are screen coordinates, so
 * they are compared with the box's own edges. Widths count cells, not characters, because a wide
 * character takes two.
 */
#include "platform/term/message_box_layout.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/term/cell_layout.h"

namespace orvela::platform::term {
namespace {

class MessageBoxShape : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  // The locale belongs to the whole process, so it is set back for the tests that follow.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(MessageBoxShape, ShortMessageIsCentredWithButtonUnderIt) {
  auto l = LayoutMessageBox(u"Folium", u"File not found !", 80, 24);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(l.lines[0], u"File not found !");
  EXPECT_EQ(l.box.width(), 16 + 4);
  EXPECT_EQ(l.box.height(), 6);
  // Half of what the box leaves free: (80 - 20) / 2 = 30 across, (24 - 6) / 2 = 9 down.
  EXPECT_EQ(l.box.left, 30);
  EXPECT_EQ(l.box.top, 9);
  EXPECT_EQ(l.caption, u"Folium");
  EXPECT_EQ(l.textTop, l.box.top + 2);
  EXPECT_EQ(l.okTop, l.box.bottom - 2);
  // The button is centred and inside the border.
  EXPECT_EQ(l.okLeft, l.box.left + (l.box.width() - 6) / 2);
  EXPECT_GT(l.okLeft, l.box.left);
}

TEST_F(MessageBoxShape, LongTextWrapsBetweenWordsWithinTheScreen) {
  std::u16string text = u"This program needs a filename like parameter.";
  auto l = LayoutMessageBox(u"Folium", text, 30, 24);
  EXPECT_LE(l.box.width(), 30);
  EXPECT_GE(l.box.left, 0);
  ASSERT_GT(l.lines.size(), 1u);
  std::u16string joined;
  for (const auto& line : l.lines) {
    EXPECT_LE(CellsWidth(line), l.box.width() - 4);
    if (!joined.empty()) joined += u' ';
    joined += line;
  }
  // One space put back per break restores the text, so wrapping lost nothing but the spaces it
  // broke at.
  EXPECT_EQ(joined, text);
}

TEST_F(MessageBoxShape, WideCaptionWidensTheBoxAndLongOneIsCut) {
  auto wide = LayoutMessageBox(u"A rather long caption text", u"x", 80, 24);
  EXPECT_EQ(wide.caption, u"A rather long caption text");
  // The caption's 26 cells ask for at least 32, far more than the one-cell text does.
  EXPECT_GE(wide.box.width(), CellsWidth(wide.caption) + 6);
  auto cut = LayoutMessageBox(std::u16string(100, u'c'), u"x", 40, 24);
  EXPECT_LE(cut.box.width(), 40);
  EXPECT_LE(cut.captionLeft + CellsWidth(cut.caption) + 2, cut.box.right);
}

TEST_F(MessageBoxShape, ShortScreenKeepsOnlyTheLinesThatFit) {
  auto l = LayoutMessageBox(u"C", u"one\ntwo\nthree\nfour", 40, 7);
  // A box with one text line is 6 rows high, so 5 go to the rest; a screen of 7 rows leaves 2 for
  // text.
  EXPECT_EQ(l.lines.size(), 2u);
  EXPECT_LE(l.box.bottom, 7);
}

TEST_F(MessageBoxShape, WrapBreaksLinesWordsAndWideCharacters) {
  EXPECT_EQ(WrapText(u"a\nb c", 10), (std::vector<std::u16string>{u"a", u"b c"}));
  EXPECT_EQ(WrapText(u"abcdefgh", 3), (std::vector<std::u16string>{u"abc", u"def", u"gh"}));
  // Four wide characters in lines of three columns: one per line, never split.
  EXPECT_EQ(WrapText(u"\u6F22\u5B57\u6F22\u5B57", 3),
            (std::vector<std::u16string>{u"\u6F22", u"\u5B57", u"\u6F22", u"\u5B57"}));
  EXPECT_EQ(WrapText(u"", 5), (std::vector<std::u16string>{u""}));
  // A line break at the end opens an empty last line, and the carriage return is dropped.
  EXPECT_EQ(WrapText(u"one\r\n", 5), (std::vector<std::u16string>{u"one", u""}));
}

}  // namespace
}  // namespace orvela::platform::term
