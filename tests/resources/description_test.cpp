// The resource description language of orvela-rescomp.
#include <gtest/gtest.h>

#include "tools/rescomp/cpp_source.h"
#include "tools/rescomp/description_parser.h"

using orvela::rescomp::ParseDescription;

namespace {

const char kDescription[] = R"rc(// A comment
/* a block
   comment */
STRINGTABLE
BEGIN
  100 "plain"
  101, "esc: \n \t \r \\ \" \u00e9 end"
  102 "UTF-8: Grüße, 日本, 😀"
  103 ""
END
STRINGTABLE { 7 "second table" }

MENU 104
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "E&xit", 57665
    POPUP "More" { MENUITEM "Deep" 9 }
  END
  MENUITEM "Top", 0x10
END

ACCELERATORS 104
BEGIN
  0x28, 0x03, 32769
  0x22 0x0B 32772
END
)rc";

}  // namespace

TEST(ResourceDescription, ParsesEveryKindOfResource) {
  CResourceModule m;
  std::string error;
  ASSERT_TRUE(ParseDescription(kDescription, m, error)) << error;

  std::map<UINT, std::u16string> strings{
      {7, u"second table"},
      {100, u"plain"},
      {101, u"esc: \n \t \r \\ \" \u00e9 end"},
      {102, u"UTF-8: Gr\u00fc\u00dfe, \u65e5\u672c, \xD83D\xDE00"},
      {103, u""}};
  EXPECT_EQ(m.strings, strings);

  std::vector<MenuItem> menu{
      MenuItem{u"&File", 0, {MenuItem{u"E&xit", 57665, {}}, MenuItem{u"More", 0, {MenuItem{u"Deep", 9, {}}}}}},
      MenuItem{u"Top", 16, {}}};
  ASSERT_EQ(m.menus.size(), 1u);
  EXPECT_EQ(m.menus.at(104), menu);

  std::vector<AccelEntry> accel{{0x03, 0x28, 32769}, {0x0B, 0x22, 32772}};
  ASSERT_EQ(m.accelerators.size(), 1u);
  EXPECT_EQ(m.accelerators.at(104), accel);

  // Through the binary image and back, as the compiler's output is loaded.
  std::vector<std::uint8_t> img = m.ToImage();
  auto back = CResourceModule::FromImage(img.data(), img.size(), &error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(back->strings, strings);
  EXPECT_EQ(back->menus.at(104), menu);
  EXPECT_EQ(back->accelerators.at(104), accel);
}

TEST(ResourceDescription, ByteOrderMarkIsSkipped) {
  CResourceModule m;
  std::string error;
  ASSERT_TRUE(ParseDescription("\xEF\xBB\xBFSTRINGTABLE BEGIN 1 \"a\" END", m, error)) << error;
  EXPECT_EQ(m.strings.at(1), u"a");
}

struct BadDescription {
  const char* name;
  const char* text;
  const char* expectedError;  // "LINE: start of the message"
};

void PrintTo(const BadDescription& d, std::ostream* os) { *os << d.name; }

class DescriptionError : public ::testing::TestWithParam<BadDescription> {};

TEST_P(DescriptionError, IsReportedWithItsLine) {
  CResourceModule m;
  m.strings[1] = u"untouched";
  std::string error;
  EXPECT_FALSE(ParseDescription(GetParam().text, m, error));
  EXPECT_EQ(error.substr(0, std::string(GetParam().expectedError).size()), GetParam().expectedError) << error;
  EXPECT_EQ(m.strings.at(1), u"untouched");  // nothing half-parsed is left behind
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DescriptionError,
    ::testing::Values(
        BadDescription{"UnterminatedString", "STRINGTABLE\nBEGIN\n1 \"abc\nEND", "3: unterminated string"},
        BadDescription{"UnknownEscape", "STRINGTABLE BEGIN\n1 \"a\\qb\" END", "2: unknown escape"},
        BadDescription{"ShortUnicodeEscape", "STRINGTABLE BEGIN 1 \"\\u12\" END", "1: \\u needs four"},
        BadDescription{"NulEscape", "STRINGTABLE BEGIN 1 \"\\u0000\" END", "1: \\u may not"},
        BadDescription{"SurrogateEscape", "STRINGTABLE BEGIN 1 \"\\uD800\" END", "1: \\u may not"},
        BadDescription{"InvalidUtf8", "STRINGTABLE BEGIN 1 \"\xC3\x28\" END", "1: the description is not valid UTF-8"},
        BadDescription{"OverlongUtf8", "STRINGTABLE BEGIN 1 \"\xC0\xAF\" END", "1: the description is not valid"},
        BadDescription{"Utf8Surrogate", "STRINGTABLE BEGIN 1 \"\xED\xA0\x80\" END", "1: the description is not valid"},
        BadDescription{"TruncatedUtf8", "STRINGTABLE BEGIN 1 \"\xE6\x97", "1: the description is not valid"},
        BadDescription{"ControlCharacter", "STRINGTABLE BEGIN 1 \"a\x01\" END", "1: control character"},
        BadDescription{"DuplicateString", "STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND", "3: string 1 defined twice"},
        BadDescription{"DuplicateAcrossTables", "STRINGTABLE { 5 \"a\" }\nSTRINGTABLE { 5 \"b\" }",
                       "2: string 5 defined twice"},
        BadDescription{"IdOutOfRange", "STRINGTABLE BEGIN 65536 \"a\" END", "1: string id out of range"},
        BadDescription{"BadNumber", "STRINGTABLE BEGIN 12ab \"a\" END", "1: bad number"},
        BadDescription{"MissingBegin", "MENU 104\nPOPUP \"x\"", "2: expected BEGIN"},
        BadDescription{"EmptyPopup", "MENU 1 BEGIN\nPOPUP \"x\" BEGIN END\nEND", "2: a POPUP needs"},
        BadDescription{"MenuItemWithoutId", "MENU 1 BEGIN MENUITEM \"x\" END", "1: expected command id"},
        BadDescription{"DuplicateMenu", "MENU 1 { MENUITEM \"a\" 1 }\nMENU 1 { MENUITEM \"b\" 2 }",
                       "2: menu 1 defined twice"},
        BadDescription{"UnknownAccelFlags", "ACCELERATORS 1 BEGIN\n0x28, 0x20, 5\nEND", "2: unknown accelerator flags"},
        BadDescription{"KeyOutOfRange", "ACCELERATORS 1 BEGIN 0x10000, 3, 5 END", "1: key code out of range"},
        BadDescription{"MissingCommand", "ACCELERATORS 1 BEGIN 0x28, 3 END", "1: expected command id"},
        BadDescription{"UnknownBlock", "\n\nDIALOG 1", "3: expected STRINGTABLE"},
        BadDescription{"StrayCharacter", "STRINGTABLE BEGIN 1 \"a\" ; END", "1: unexpected character"},
        BadDescription{"UnterminatedComment", "\n/* never closed", "2: unterminated comment"},
        BadDescription{"MissingEnd", "STRINGTABLE BEGIN 1 \"a\"", "1: expected string id"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceDescription, MenuNestingIsLimitedLikeTheImage) {
  std::string text = "MENU 1 BEGIN ";
  for (int i = 0; i < 17; ++i) text += "POPUP \"p\" BEGIN ";
  text += "MENUITEM \"x\" 1 ";
  for (int i = 0; i < 17; ++i) text += "END ";
  text += "END";
  CResourceModule m;
  std::string error;
  EXPECT_FALSE(ParseDescription(text, m, error));
  EXPECT_NE(error.find("too deep"), std::string::npos) << error;
}

TEST(ResourceCppSource, EmbedsTheImageBytes) {
  std::string src = orvela::rescomp::GenerateCppSource({0x4f, 0x00, 0xff}, "img", false, "x.rc");
  EXPECT_NE(src.find("const std::uint8_t img[] = {\n    0x4f, 0x00, 0xff,\n};"), std::string::npos) << src;
  EXPECT_EQ(src.find("AfxSetExecutableResources"), std::string::npos);
  std::string reg = orvela::rescomp::GenerateCppSource({0x01}, "img", true, "x.rc");
  EXPECT_NE(reg.find("AfxSetExecutableResources(img, img_size)"), std::string::npos) << reg;
  EXPECT_TRUE(orvela::rescomp::IsValidSymbol("orvela_resource_image_1"));
  EXPECT_FALSE(orvela::rescomp::IsValidSymbol("1abc"));
  EXPECT_FALSE(orvela::rescomp::IsValidSymbol("a-b"));
  EXPECT_FALSE(orvela::rescomp::IsValidSymbol(""));
}
