// Patterns on one line of text: literals with smart case, expressions, errors,
// every match of a line, and the literal an expression requires.
#include <gtest/gtest.h>

#include "search/case_fold.h"
#include "search/pattern.h"
#include "search/regex_literal.h"

using orvela::search::Pattern;
using orvela::search::PatternError;
using orvela::search::Span;

namespace {

// Compiles typed patterns and checks what they match on single lines, then the parts that a fast
// search builds on. Compile returns null and fills a PatternError when an expression is invalid;
// otherwise Find gives the first span and FindAll the list of them. The later tests take the
// literal that must occur in any match, first from a bare expression and then from a compiled
// pattern, where letter case also counts, and finish with the folding of single characters.
std::unique_ptr<Pattern> Compiled(std::u16string_view typed) {
  PatternError error;
  auto p = Pattern::Compile(typed, error);
  EXPECT_TRUE(p) << "does not compile";
  return p;
}

}  // namespace

TEST(Pattern, FirstMatch) {
  struct Case {
    const char* name;
    std::u16string pattern;
    std::u16string text;
    bool found;
    // A half-open range in UTF-16 units: "needle" in "hay needle hay" is {4, 10}. Left empty and
    // not compared when found is false.
    Span span;
  };
  // The S of \Sb belongs to the escape, so the expression has no capital and matches "AB". The
  // emoji takes two units, so it and the letter after it span {1, 4}. An empty match such as {0,
  // 0} still counts as found.
  const Case cases[] = {
      {"literal", u"needle", u"hay needle hay", true, {4, 10}},
      {"no capital ignores case", u"needle", u"hay NeEdLe", true, {4, 10}},
      {"a capital makes case count", u"Needle", u"hay needle", false, {}},
      {"a capital matches its own case", u"Needle", u"needle Needle", true, {7, 13}},
      {"Latin-1 folds", u"\u00e9t\u00e9", u"\u00c9T\u00c9", true, {0, 3}},
      {"Cyrillic folds", u"\u043f\u0440\u0438", u"\u041f\u0420\u0418\u0432\u0435\u0442", true, {0, 3}},
      {"Greek capital is case-sensitive", u"\u0391\u03b2", u"\u03b1\u03b2", false, {}},
      {"tab is a character", u"a\tb", u"xa\tb", true, {1, 4}},
      {"regex", u"re:ERROR [0-9]{4}", u"x ERROR 1234 y", true, {2, 12}},
      {"regex smart case", u"re:error [0-9]+", u"ERROR 12", true, {0, 8}},
      {"regex with capital", u"re:Error", u"ERROR", false, {}},
      {"escape letters are no capitals", u"re:\\Sb", u"AB", true, {0, 2}},
      {"regex anchors at the line", u"re:^b", u"ab", false, {}},
      {"regex empty match", u"re:x*", u"abc", true, {0, 0}},
      {"regex in UTF-16 beyond the BMP", u"re:\U0001F600.", u"a\U0001F600\u00e9", true, {1, 4}},
      {"regex on a lone surrogate text", u"re:b", u"a\xD800" u"b", true, {2, 3}},
      {"the prefix alone is literal text elsewhere", u"xre:a", u"xre:a", true, {0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Compiled(c.pattern);
    ASSERT_TRUE(p);
    const auto got = p->Find(c.text);
    // Ends the test on a mismatch, before an empty result could be dereferenced below.
    ASSERT_EQ(got.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(*got, c.span);
    }
  }
}

TEST(Pattern, InvalidExpressionNamesErrorAndOffset) {
  struct Case {
    std::u16string pattern;
    std::size_t offset;
  };
  // Offsets count from behind "re:". An unclosed group or class is reported at the end of the
  // expression, as 4 for "ab(c"; in "a{2,1}" offset 5 is the closing brace, and in "x)" offset 1
  // is the stray parenthesis.
  const Case cases[] = {{u"re:ab(c", 4}, {u"re:[a-", 3}, {u"re:a{2,1}", 5}, {u"re:x)", 1}};
  for (const Case& c : cases) {
    PatternError error;
    EXPECT_FALSE(Pattern::Compile(c.pattern, error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.offset, c.offset) << std::string(c.pattern.begin(), c.pattern.end());
  }
}

TEST(Pattern, EveryMatchOfALine) {
  struct Case {
    std::u16string pattern;
    std::u16string text;
    std::vector<Span> spans;
  };
  // The search goes on at the end of the last match, so "aa" in "aaaa" gives {0, 2} and {2, 4} but
  // not {1, 3}. Empty matches are left out: x* in "axxb" yields only {1, 3}, although Find accepts
  // an empty match.
  const Case cases[] = {
      {u"ab", u"abABab", {{0, 2}, {2, 4}, {4, 6}}},
      {u"aa", u"aaaa", {{0, 2}, {2, 4}}},
      {u"re:[0-9]+", u"a1b22c333", {{1, 2}, {3, 5}, {6, 9}}},
      {u"re:x*", u"axxb", {{1, 3}}},
      {u"zz", u"abc", {}},
  };
  for (const Case& c : cases) {
    auto p = Compiled(c.pattern);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->FindAll(c.text), c.spans);
  }
}

TEST(Pattern, RequiredLiteralOfAnExpression) {
  struct Case {
    std::u16string regex;
    std::u16string literal;
  };
  // The longest run of characters that every match contains wins, and the first one on a tie. In
  // "ab*cdef" the b may be absent, which leaves "a" and "cdef"; in "abc+d" the c occurs at least
  // once and ends the run "abc". An escaped dot counts as a plain character. Alternation, (?i) and
  // \Q give an empty result, meaning that no literal can be relied on.
  const Case cases[] = {
      {u"ERROR [0-9]{4}", u"ERROR "},
      {u"ab*cdef", u"cdef"},
      {u"abc+d", u"abc"},
      {u"a(bcdef)?g", u"a"},
      {u"x\\.y\\dzz", u"x.y"},
      {u"foo|barbaz", u""},
      {u"(?i)abc", u""},
      {u"[abc]def", u"def"},
      {u"[]xyz]+q", u"q"},
      {u"a.b", u"a"},
      {u"\\Qab\\E", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orvela::search::RequiredLiteral(c.regex), c.literal) << std::string(c.regex.begin(), c.regex.end());
}

TEST(Pattern, RequiredLiteralFollowsTheCaseRule) {
  struct Case {
    std::u16string pattern;
    std::u16string required;
  };
  // Literal patterns return their text as typed. In "mask" the s ends the run, so "ma" is left and
  // beats whatever could follow.
  const Case cases[] = {
      {u"needle", u"needle"},
      {u"NeeDle", u"NeeDle"},
      {u"re:ERROR [0-9]", u"ERROR "},
      // Caseless expressions keep only letters folded alike by the library:
      // k and s also match the Kelvin sign and the long s.
      {u"re:error [0-9]", u"error "},
      {u"re:mask", u"ma"},
      {u"re:caf\u00e9s", u"caf"},
  };
  for (const Case& c : cases) {
    auto p = Compiled(c.pattern);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RequiredLiteral(), c.required);
  }
}

TEST(CaseFold, PairsFoldBothWays) {
  using orvela::search::FoldCase;
  using orvela::search::VariantsOf;
  // Capitals have even code points around 0100 and 014A but odd ones around 0139 and 0179, and
  // 0178 folds down to 00FF, so one fixed offset or parity rule would not do.
  const char16_t capitals[] = {u'A', u'Z', 0x00C0, 0x00DE, 0x0100, 0x0139, 0x014A, 0x0179, 0x0178,
                               0x0391, 0x03A3, 0x0410, 0x042F, 0x0400};
  for (const char16_t c : capitals) {
    const char16_t small = FoldCase(c);
    EXPECT_NE(small, c);
    const auto v = VariantsOf(c);
    EXPECT_EQ(v.first, small);
    EXPECT_EQ(v.second, c);
    // Either form of a letter leads to the same pair, small first and capital second.
    EXPECT_EQ(VariantsOf(small).second, c);
  }
  // The signs 00D7 and 00F7 lie among the Latin-1 letters, 20 hex apart like a real pair, and must
  // stay as they are. So must letters with irregular case relations, such as the dotless i, the
  // long s and the final sigma.
  const char16_t uncased[] = {u'0', u' ', 0x00D7, 0x00F7, 0x00DF, 0x0130, 0x0131, 0x017F, 0x03C2, 0x4E2D};
  for (const char16_t c : uncased) {
    EXPECT_EQ(FoldCase(c), c);
    // A zero as the second variant means there is no other form to look for.
    EXPECT_EQ(VariantsOf(c).second, 0);
  }
}
