/*
 * Checks the helpers that build JSON text: string escaping from UTF-16 and UTF-8, lists of code
 * units, fixed-width hex, and the builder for objects and arrays. The main rule is that the output
 * stays valid UTF-8 for whatever text comes in, so broken input turns into U+FFFD. Where that
 * would lose information, HasLoneSurrogate tells of it and JsonUnits gives the exact units.
 */
#include "platform/headless/json_writer.h"

#include <gtest/gtest.h>

namespace orvela::platform {
namespace {

struct EscapeCase {
  std::u16string input;
  std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.expected; }

class JsonStringTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringTest, EscapesAndEncodes) { EXPECT_EQ(JsonString(GetParam().input), GetParam().expected); }

// The control character case passes its length of 3, because a string built from the pointer alone
// would stop at the leading zero. Some literals are split or write a letter as \x41, since a hex
// escape takes in every hex digit that follows it. With two high surrogates before a low one, only
// the first is replaced; the second still forms a pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    ::testing::Values(EscapeCase{u"", "\"\""}, EscapeCase{u"plain text", "\"plain text\""},
                      EscapeCase{u"say \"hi\"", "\"say \\\"hi\\\"\""},
                      EscapeCase{u"C:\\dir\\", "\"C:\\\\dir\\\\\""},
                      EscapeCase{u"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
                      EscapeCase{std::u16string(u"\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
                      EscapeCase{u" \x7f~", "\" \x7f~\""},                 // DEL and printable ASCII pass
                      EscapeCase{u"\u00e9\u20ac", "\"\xc3\xa9\xe2\x82\xac\""},  // 2- and 3-byte UTF-8
                      EscapeCase{u"\U0001F600", "\"\xf0\x9f\x98\x80\""},      // surrogate pair -> 4 bytes
                      EscapeCase{u"\U0010FFFF", "\"\xf4\x8f\xbf\xbf\""},
                      // A lone surrogate becomes U+FFFD (EF BF BD), never an escape.
                      EscapeCase{u"x\xd83d", "\"x\xef\xbf\xbd\""},             // high surrogate at the end
                      EscapeCase{u"\xde00y", "\"\xef\xbf\xbdy\""},             // low surrogate alone
                      EscapeCase{u"\xd83d\x41", "\"\xef\xbf\xbd" "A\""},          // high followed by no low
                      EscapeCase{u"\xd83d\xd83d\xde00", "\"\xef\xbf\xbd\xf0\x9f\x98\x80\""},
                      EscapeCase{u"\xde00\xd83d", "\"\xef\xbf\xbd\xef\xbf\xbd\""},  // a pair reversed
                      EscapeCase{u"\xdcff", "\"\xef\xbf\xbd\""}));

// The byte FF never occurs in UTF-8, and C3 opens a two-byte sequence that the end of the text
// cuts off; each becomes one replacement character.
TEST(JsonStringUtf8, ValidTextPassesAndBadBytesBecomeReplacements) {
  EXPECT_EQ(JsonStringUtf8("caf\xc3\xa9 \"x\""), "\"caf\xc3\xa9 \\\"x\\\"\"");
  EXPECT_EQ(JsonStringUtf8("a\xff" "b\xc3"), "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\"");
}

TEST(JsonUnits, LoneSurrogatesAreFoundAndUnitsListed) {
  EXPECT_FALSE(HasLoneSurrogate(u"plain \U0001F600"));
  EXPECT_TRUE(HasLoneSurrogate(u"x\xd83d"));
  EXPECT_TRUE(HasLoneSurrogate(u"\xde00"));
  EXPECT_TRUE(HasLoneSurrogate(u"\xde00\xd83d"));
  // The lone unit survives as a number: 0xD83D is 55357.
  EXPECT_EQ(JsonUnits(u"a\xd83d"), "[97,55357]");
  EXPECT_EQ(JsonUnits(u""), "[]");
}

// The value is a quoted string because JSON has no hex numbers, and zeros pad it to eight digits.
TEST(JsonHex32, EightUpperCaseDigits) {
  EXPECT_EQ(JsonHex32(0x00880000), "\"0x00880000\"");
  EXPECT_EQ(JsonHex32(0), "\"0x00000000\"");
  EXPECT_EQ(JsonHex32(0xDEADBEEF), "\"0xDEADBEEF\"");
}

// Spliced text loses the commas and blanks at its ends, and an empty splice adds nothing, so
// neither can leave a doubled comma. The largest 64-bit value checks that unsigned numbers are not
// passed through a signed or floating type.
TEST(JsonMembers, KeepsOrderAndSeparatesSplicedText) {
  JsonMembers members;
  members.number("a", -5).splice(",\"x\":1,\"y\":[2] ,").boolean("b", false).splice("");
  members.unsignedNumber("u", 18446744073709551615ull).string("s", u"\"").raw("r", "{}");
  EXPECT_EQ(members.object(),
            "{\"a\":-5,\"x\":1,\"y\":[2],\"b\":false,\"u\":18446744073709551615,\"s\":\"\\\"\",\"r\":{}}");
  EXPECT_EQ(JsonMembers().splice("\"only\":true").object(), "{\"only\":true}");
  EXPECT_EQ(JsonMembers().object(), "{}");
  EXPECT_EQ(JsonArray({}), "[]");
  // Items are finished JSON text: the array joins them and does not quote them again.
  EXPECT_EQ(JsonArray({"1", "\"a\""}), "[1,\"a\"]");
}

}  // namespace
}  // namespace orvela::platform
