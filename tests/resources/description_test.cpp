// The resource description language of orvela-rescomp.
#include <gtest/gtest.h>

#include <map>

#include "framework/win_defs.h"
#include "tools/rescomp/cpp_source.h"
#include "tools/rescomp/description_parser.h"

using orvela::rescomp::IncludeLoader;
using orvela::rescomp::ParseDescription;

namespace {

// A raw string, so the backslash escapes reach the parser unprocessed and it has to decode them
// itself. The text deliberately varies its form: commas present or left out, BEGIN/END or braces,
// decimal or hexadecimal numbers. The expected values in the test below must change together with
// it.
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

// Parses kDescription, compares the result with tables written by hand, then repeats the
// comparison on a module that has gone through ToImage and FromImage. A failure in the first half
// points to the parser, one in the second half to the image code.
TEST(ResourceDescription, ParsesEveryKindOfResource) {
  CResourceModule m;
  std::string error;
  ASSERT_TRUE(ParseDescription(kDescription, m, error)) << error;

  // Both string tables end up in one map ordered by id, so 7 comes first although its table is the
  // later one. The emoji in string 102 lies beyond the 16-bit range and becomes the surrogate pair
  // D83D DE00.
  std::map<UINT, std::u16string> strings{
      {7, u"second table"},
      {100, u"plain"},
      {101, u"esc: \n \t \r \\ \" \u00e9 end"},
      {102, u"UTF-8: Gr\u00fc\u00dfe, \u65e5\u672c, \xD83D\xDE00"},
      {103, u""}};
  EXPECT_EQ(m.strings, strings);

  // A popup carries id 0 and its items as children, an item its command and no children. The 0x10
  // of the last item is 16 here.
  std::vector<MenuItem> menu{
      MenuItem{u"&File", 0, {MenuItem{u"E&xit", 57665, {}}, MenuItem{u"More", 0, {MenuItem{u"Deep", 9, {}}}}}},
      MenuItem{u"Top", 16, {}}};
  ASSERT_EQ(m.menus.size(), 1u);
  EXPECT_EQ(m.menus.at(104), menu);

  // The description writes key, flags, command, but AccelEntry starts with the flags: "0x28, 0x03,
  // 32769" becomes {0x03, 0x28, 32769}.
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
  // The mark and the keyword can share one literal because S is not a hexadecimal digit and so
  // ends the \xBF escape.
  ASSERT_TRUE(ParseDescription("\xEF\xBB\xBFSTRINGTABLE BEGIN 1 \"a\" END", m, error)) << error;
  EXPECT_EQ(m.strings.at(1), u"a");
}

// One faulty description for the parameterised test. The expected error is compared as a prefix,
// so the rest of a message may be reworded without touching the table.
struct BadDescription {
  const char* name;
  const char* text;
  const char* expectedError;  // "LINE: start of the message"
};

// GoogleTest calls this to show a parameter; the name is easier to read in a report than the
// struct's raw bytes.
void PrintTo(const BadDescription& d, std::ostream* os) { *os << d.name; }

class DescriptionError : public ::testing::TestWithParam<BadDescription> {};

// The module starts with a string 1 of its own, an id that many of the faulty texts also define. A
// parser that wrote into the caller's module as it went would overwrite it before reaching the
// error.
TEST_P(DescriptionError, IsReportedWithItsLine) {
  CResourceModule m;
  m.strings[1] = u"untouched";
  std::string error;
  EXPECT_FALSE(ParseDescription(GetParam().text, m, error));
  // substr cuts at the end of a shorter message, so a message that is too short fails the
  // comparison instead of throwing.
  EXPECT_EQ(error.substr(0, std::string(GetParam().expectedError).size()), GetParam().expectedError) << error;
  EXPECT_EQ(m.strings.at(1), u"untouched");  // nothing half-parsed is left behind
}

// The number before the colon is the line of the offending text, not always the last line read: an
// unterminated comment is reported where it opens, and a duplicate at its second definition.
// NamesSumOutOfRange gets past the 16-bit limit by combining values, 0xFFFF | 0x10000 = 0x1FFFF.
// The lambda makes each name part of a test name, so the names have to be unique and made of
// letters, digits or underscores.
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
        BadDescription{"MissingEnd", "STRINGTABLE BEGIN 1 \"a\"", "1: expected string id"},
        BadDescription{"UnknownName", "ACCELERATORS 1 BEGIN\nVK_NOWHERE, VIRTKEY, 5\nEND", "2: unknown name 'VK_NOWHERE'"},
        BadDescription{"NamesSumOutOfRange", "#define BIG 0xFFFF\nACCELERATORS 1 BEGIN 3, 3, BIG | 0x10000 END",
                       "2: command id out of range"},
        BadDescription{"UnknownDirective", "\n#pragma once", "2: unknown directive '#pragma'"},
        BadDescription{"IncludeWithoutLoader", "#include \"keys.rc\"", "1: cannot include \"keys.rc\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds 17 popups inside one another around a single item. The second loop closes the popups and
// the last END closes the menu, so the text is balanced and the depth is what the parser must
// object to.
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

TEST(ResourceDescription, NamesStandForNumbersWhereverANumberStands) {
  const char* text =
      "#define ID_GO 40000\n"
      "#define IDR_MAIN 104\n"
      "STRINGTABLE BEGIN ID_GO \"go\" END\n"
      "ACCELERATORS IDR_MAIN BEGIN\n"
      "  VK_NEXT, VIRTKEY | NOINVERT | CONTROL, ID_GO\n"
      "  'A' , VIRTKEY, 1\n"
      "END\n";
  CResourceModule m;
  std::string error;
  // A quoted character is not a name: only numbers and names stand for numbers.
  EXPECT_FALSE(ParseDescription(text, m, error));
  // Only the quoted character is swapped for its code, 0x41. That the text then parses shows that
  // nothing else in it caused the failure above.
  std::string fixed = text;
  fixed.replace(fixed.find("'A' "), 4, "0x41");
  ASSERT_TRUE(ParseDescription(fixed, m, error)) << error;
  EXPECT_EQ(m.strings.at(40000), u"go");
  // Names joined by | are combined bit by bit: VIRTKEY (0x01), NOINVERT (0x02) and CONTROL (0x08)
  // give 0x0B.
  const std::vector<AccelEntry> expected{{FVIRTKEY | FNOINVERT | FCONTROL, VK_NEXT, 40000}, {FVIRTKEY, 0x41, 1}};
  EXPECT_EQ(m.accelerators.at(104), expected);
}

TEST(ResourceDescription, IncludesReadHeadersDefinesAndDescriptionsInPlace) {
  const std::map<std::string, std::string> files{
      {"dir/ids.h",
       "// ids\n#pragma once\n#define ID_ONE 7\n#define ID_TWO 0x10 // two\n"
       "#define NOT_A_NUMBER (1 + 2)\n#define MACRO(x) x\ninline constexpr int kIgnored = 3;\n"},
      {"dir/keys.rc", "#include \"ids.h\"\nACCELERATORS 9 BEGIN VK_UP, VIRTKEY, ID_ONE END\n"},
      {"dir/broken.rc", "\nACCELERATORS 9 BEGIN VK_UP, VIRTKEY, NOT_A_NUMBER END\n"},
  };
  std::vector<std::pair<std::string, std::string>> asked;
  // The loader receives the path of the including file and the name as written. On success it
  // fills in the text and the path, which becomes "from" for includes inside that text; on failure
  // it returns false with a reason that ends up in the error message.
  IncludeLoader load = [&](const std::string& from, const std::string& name, std::string& text, std::string& path,
                           std::string& why) {
    asked.emplace_back(from, name);
    path = "dir/" + name;
    auto it = files.find(path);
    if (it == files.end()) {
      why = "no such file";
      return false;
    }
    text = it->second;
    return true;
  };
  CResourceModule m;
  std::string error;
  // ID_TWO is defined in ids.h, which only keys.rc includes, so a name read two levels down must
  // still be known in the main text afterwards.
  ASSERT_TRUE(ParseDescription("#include \"keys.rc\"\nSTRINGTABLE { ID_TWO \"two\" }", "dir/main.rc", load, m,
                               error))
      << error;
  EXPECT_EQ(m.accelerators.at(9), (std::vector<AccelEntry>{{FVIRTKEY, VK_UP, 7}}));
  EXPECT_EQ(m.strings.at(16), u"two");
  // Each include is asked for from the file that names it.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"dir/main.rc", "keys.rc"},
                                                                     {"dir/keys.rc", "ids.h"}}));

  EXPECT_FALSE(ParseDescription("\n#include \"broken.rc\"", "dir/main.rc", load, m, error));
  // Both texts begin with an empty line, so each number is 2: first the line of the include in the
  // main text, then the line of the error inside the included file.
  EXPECT_EQ(error, "2: in dir/broken.rc:2: unknown name 'NOT_A_NUMBER'");
  EXPECT_FALSE(ParseDescription("#include \"missing.rc\"", "dir/main.rc", load, m, error));
  EXPECT_EQ(error, "1: cannot include \"missing.rc\": no such file");
  // This loader answers each request with a text that includes itself again, so only the parser's
  // limit on nesting ends the recursion.
  EXPECT_FALSE(ParseDescription("#include \"self.rc\"", "dir/main.rc",
                                [](const std::string&, const std::string&, std::string& text, std::string& path,
                                   std::string&) {
                                  text = "#include \"self.rc\"";
                                  path = "dir/self.rc";
                                  return true;
                                },
                                m, error));
  EXPECT_NE(error.find("includes nest too deep"), std::string::npos) << error;
}

// Checks the generated text by searching for fragments. The third argument decides whether the
// call that registers the image as the executable's resources is written, and the second names the
// array, with "_size" appended for its length.
TEST(ResourceCppSource, EmbedsTheImageBytes) {
  std::string src = orvela::rescomp::GenerateCppSource({0x4f, 0x00, 0xff}, "img", false, "x.rc");
  EXPECT_NE(src.find("const std::uint8_t img[] = {\n    0x4f, 0x00, 0xff,\n};"), std::string::npos) << src;
  EXPECT_EQ(src.find("AfxSetExecutableResources"), std::string::npos);
  std::string reg = orvela::rescomp::GenerateCppSource({0x01}, "img", true, "x.rc");
  EXPECT_NE(reg.find("AfxSetExecutableResources(img, img_size)"), std::string::npos) << reg;
  // The symbol has to work as a C++ identifier, so a leading digit, a hyphen and an empty name are
  // refused.
  EXPECT_TRUE(orvela::rescomp::IsValidSymbol("orvela_resource_image_1"));
  EXPECT_FALSE(orvela::rescomp::IsValidSymbol("1abc"));
  EXPECT_FALSE(orvela::rescomp::IsValidSymbol("a-b"));
  EXPECT_FALSE(orvela::rescomp::IsValidSymbol(""));
}
