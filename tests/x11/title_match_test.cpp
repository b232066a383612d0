/*
 * Checks which of a window's two name properties counts as its title and that the title is
 * compared exactly, as UTF-8.
 */
#include "platform/x11/title_match.h"

#include <gtest/gtest.h>

namespace orvela::platform::x11 {
namespace {

TEST(TitleMatch, NetWmNameIsComparedWhenPresent) {
  WindowNames names;
  names.netWmName = "Gantry";
  names.wmName = "Something else";
  EXPECT_TRUE(TitleMatches(names, "Gantry"));
  EXPECT_FALSE(TitleMatches(names, "Something else"));
}

TEST(TitleMatch, WmNameCountsWithoutNetWmName) {
  WindowNames names;
  names.wmName = "Gantry";
  EXPECT_TRUE(TitleMatches(names, "Gantry"));
  EXPECT_FALSE(TitleMatches(names, "gantry"));   // letter case counts
  EXPECT_FALSE(TitleMatches(names, "Gantry "));  // so does every character
  EXPECT_FALSE(TitleMatches(names, "Gant"));
}

TEST(TitleMatch, WmNameIsLatin1UnlessTypedUtf8) {
  WindowNames latin1;
  // These are four Latin-1 bytes, FC and DF being one character each; as UTF-8 each takes two
  // bytes.
  latin1.wmName = std::string("Gr\xFC\xDF", 4);
  EXPECT_TRUE(TitleMatches(latin1, "Gr\xC3\xBC\xC3\x9F"));
  WindowNames utf8;
  utf8.wmName = "Gr\xC3\xBC\xC3\x9F";
  utf8.wmNameIsUtf8 = true;
  EXPECT_TRUE(TitleMatches(utf8, "Gr\xC3\xBC\xC3\x9F"));
  // The raw bytes do not match, because the name is converted before it is compared.
  EXPECT_FALSE(TitleMatches(latin1, std::string("Gr\xFC\xDF", 4)));
}

TEST(TitleMatch, AWindowWithoutNameMatchesNothingButAnEmptyNameMatchesEmpty) {
  EXPECT_FALSE(TitleMatches(WindowNames{}, ""));
  EXPECT_FALSE(EffectiveTitle(WindowNames{}).has_value());
  WindowNames empty;
  // Setting the name to an empty string makes it present, unlike leaving it unset.
  empty.netWmName = "";
  EXPECT_TRUE(TitleMatches(empty, ""));
  EXPECT_FALSE(TitleMatches(empty, "Gantry"));
}

}  // namespace
}  // namespace orvela::platform::x11
