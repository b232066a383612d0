// The 8-bit code page: which sets are single-byte tables and which mean UTF-8,
// the tables themselves, conversion back to bytes, and the choice at start.
#include <stdlib.h>

#include <clocale>

#include <gtest/gtest.h>

#include "platform/code_page.h"

using orvela::platform::CodePage;

// The first four tests examine CodePage objects taken from ForCharset or Utf8 and change no shared
// state. The CodePageChoice tests drive InitSystemCodePage through the ORVELA_CHARSET variable and
// the LC_CTYPE locale, then read the outcome from SystemCodePage. Environment, locale and system
// code page belong to the whole process, so the fixture puts the first two back after each test
// and sets the third to UTF-8.
TEST(CodePage, SingleByteSetsConvertThroughTheirTable) {
  struct Case {
    const char* charset;
    unsigned char byte;
    char16_t expected;
  };
  // Byte 0x80 tells two similar sets apart: ISO-8859-1 gives the control character U+0080, CP1252
  // the euro sign.
  const Case cases[] = {
      {"ISO-8859-1", 0xE9, u'\u00E9'},  {"ISO-8859-1", 0x80, u'\u0080'},
      {"ISO-8859-15", 0xA4, u'\u20AC'}, {"CP1252", 0x80, u'\u20AC'},
      {"CP1252", 0x81, u'\uFFFD'},      // left undefined by the set
      {"KOI8-R", 0xC1, u'\u0430'},      {"ISO-8859-7", 0xE1, u'\u03B1'},
      {"CP1252", 'A', u'A'},            {"CP1252", 0x0A, u'\n'},
  };
  for (const Case& c : cases) {
    auto cp = CodePage::ForCharset(c.charset);
    ASSERT_TRUE(cp) << c.charset;
    EXPECT_FALSE(cp->IsUtf8()) << c.charset;
    EXPECT_EQ(cp->ToUnicode(c.byte), c.expected) << c.charset << " byte " << int(c.byte);
  }
}

TEST(CodePage, Utf8PlainAsciiAndMultiByteSetsMeanUtf8) {
  for (const char* name : {"UTF-8", "utf8", "ANSI_X3.4-1968", "ASCII", "SHIFT_JIS", "GB18030",
                           "EUC-JP", "BIG5", "UTF-16"}) {
    auto cp = CodePage::ForCharset(name);
    ASSERT_TRUE(cp) << name;
    EXPECT_TRUE(cp->IsUtf8()) << name;
  }
  // An unknown name gives an empty result, not a silent fall back to UTF-8.
  EXPECT_FALSE(CodePage::ForCharset("NO-SUCH-CHARSET-42"));
}

TEST(CodePage, FromUnicodeGivesOneBytePerUnitInSingleByteSets) {
  auto latin1 = CodePage::ForCharset("ISO-8859-1");
  ASSERT_TRUE(latin1);
  std::string all;
  std::u16string text;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    text += latin1->ToUnicode(static_cast<unsigned char>(b));
  }
  EXPECT_EQ(latin1->FromUnicode(text), all);
  // A character the set lacks, and each half of a pair, become "?".
  EXPECT_EQ(latin1->FromUnicode(u"a\u20AC\U0001F600b"), "a???b");
  auto cp1252 = CodePage::ForCharset("CP1252");
  EXPECT_EQ(cp1252->FromUnicode(u"\u20AC"), "\x80");
}

TEST(CodePage, Utf8FromUnicodeEncodesAndReplacesLoneSurrogates) {
  CodePage utf8 = CodePage::Utf8();
  // The pair is joined into one four-byte sequence, not encoded as two halves.
  EXPECT_EQ(utf8.FromUnicode(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  // Only the lone half is replaced, by U+FFFD; the "x" after it must survive.
  EXPECT_EQ(utf8.FromUnicode(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(utf8.FromUnicode(std::u16string(1, u'\xDC80')), "\xEF\xBF\xBD");
}

class CodePageChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = getenv("ORVELA_CHARSET");
    if (env) m_savedEnv = env;
    // Kept apart from the text, so that an unset variable is not restored as an empty one.
    m_hadEnv = env != nullptr;
    // A null locale only queries. The name is copied because later setlocale calls may overwrite
    // the returned string.
    m_savedLocale = std::setlocale(LC_CTYPE, nullptr);
  }
  void TearDown() override {
    if (m_hadEnv) setenv("ORVELA_CHARSET", m_savedEnv.c_str(), 1);
    else unsetenv("ORVELA_CHARSET");
    std::setlocale(LC_CTYPE, m_savedLocale.c_str());
    orvela::platform::SetSystemCodePage(CodePage::Utf8());
  }
  bool m_hadEnv = false;
  std::string m_savedEnv;
  std::string m_savedLocale;
};

TEST_F(CodePageChoice, EnvironmentOverridesTheLocale) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  setenv("ORVELA_CHARSET", "KOI8-R", 1);
  auto setup = orvela::platform::InitSystemCodePage();
  EXPECT_EQ(setup.charset, "KOI8-R");
  EXPECT_TRUE(setup.rejected.empty());
  EXPECT_FALSE(orvela::platform::SystemCodePage().IsUtf8());
  EXPECT_EQ(orvela::platform::SystemCodePage().ToUnicode(0xC1), u'\u0430');
}

TEST_F(CodePageChoice, UnknownOverrideIsReportedAndTheLocaleUsed) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  setenv("ORVELA_CHARSET", "NO-SUCH-CHARSET-42", 1);
  // Starting from CP1252 proves that InitSystemCodePage itself chose UTF-8, and that it was not
  // left over from an earlier test.
  orvela::platform::SetSystemCodePage(*CodePage::ForCharset("CP1252"));
  auto setup = orvela::platform::InitSystemCodePage();
  EXPECT_EQ(setup.rejected, "NO-SUCH-CHARSET-42");
  EXPECT_TRUE(orvela::platform::SystemCodePage().IsUtf8());
}

TEST_F(CodePageChoice, TheCLocaleMeansUtf8) {
  unsetenv("ORVELA_CHARSET");
  std::setlocale(LC_CTYPE, "C");
  orvela::platform::SetSystemCodePage(*CodePage::ForCharset("CP1252"));
  orvela::platform::InitSystemCodePage();
  EXPECT_TRUE(orvela::platform::SystemCodePage().IsUtf8());
}
