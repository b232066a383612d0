/*
 * Checks two UTF-16 helpers, one that classifies white space by the current C locale and one that
 * converts decimal text. Only the first test changes the process-wide locale, and it restores the
 * saved name at its end.
 */
#include <climits>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "platform/wide_char.h"

using orvela::platform::IsWideSpace;
using orvela::platform::WideToInt;

TEST(WideChar, SpaceClassFollowsTheLocale) {
  // Copied into a std::string because a later setlocale call may overwrite the buffer behind the
  // returned pointer.
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (char16_t c : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r', u'\u3000', u'\u2003'})
    EXPECT_TRUE(IsWideSpace(c)) << int(c);
  for (char16_t c : {u'a', u'0', u'_', u'\0', u'\xD800', u'\xDC20'}) EXPECT_FALSE(IsWideSpace(c)) << int(c);
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(WideChar, DecimalConversion) {
  struct Case {
    const char16_t* text;
    int value;
  };
  const Case cases[] = {
      {u"123", 123},
      {u"  -42x", -42},
      {u"+7", 7},
      {u"", 0},
      {u"abc", 0},
      {u"0x1A", 0},
      {u"- 5", 0},
      {u"2147483647", INT_MAX},
      {u"2147483648", INT_MAX},
      {u"999999999999999", INT_MAX},
      {u"99999999999999999999999999", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-2147483649", INT_MIN},
      {u"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToInt(c.text), c.value);
  EXPECT_EQ(WideToInt(nullptr), 0);
}
