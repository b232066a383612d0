#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

struct SplitCase {
  const char16_t* line;
  const char16_t* path;
  const char16_t* title;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesPathAndTitle) {
  const SplitCase& c = GetParam();
  CString path(u"stale"), title(u"stale");
  SplitCommandLine(CString(c.line), path, title);
  EXPECT_EQ(path.ToUtf8(), CString(c.path).ToUtf8());
  EXPECT_EQ(title.ToUtf8(), CString(c.title).ToUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    ::testing::Values(SplitCase{u"notes.txt", u"notes.txt", u""},
                      SplitCase{u"\"my notes.txt\" \"Build log\"", u"my notes.txt", u"Build log"},
                      SplitCase{u"one two three", u"one", u"two"},
                      SplitCase{u"ab\"c d\"e", u"abc d", u"e"},
                      SplitCase{u"\"\" file.txt", u"", u"file.txt"},
                      SplitCase{u"   ", u"", u""},
                      SplitCase{u"\"unclosed name", u"unclosed name", u""},
                      SplitCase{u"a\tb", u"a\tb", u""},
                      SplitCase{u"  lead   spaces  ", u"lead", u"spaces"},
                      SplitCase{u"x \"\" y", u"x", u""},
                      SplitCase{u"a\"\"b c", u"a", u"b"}));

TEST(BuildCommandLineTest, QuotesArgumentsThatNeedIt) {
  const char* argv[] = {"orvela", "my notes.txt", "My title", "", "plain"};
  EXPECT_EQ(BuildCommandLine(5, argv).ToUtf8(), "\"my notes.txt\" \"My title\" \"\" plain");
  const char* none[] = {"orvela"};
  EXPECT_TRUE(BuildCommandLine(1, none).IsEmpty());
}

TEST(BuildCommandLineTest, ShellArgumentsSplitBackIntoTheSameTokens) {
  const char* argv[] = {"orvela", "/tmp/dir with blanks/f\xFF.txt", "A title"};
  CString path, title;
  SplitCommandLine(BuildCommandLine(3, argv), path, title);
  EXPECT_EQ(path.ToUtf8(), argv[1]);
  EXPECT_EQ(title.ToUtf8(), argv[2]);
}

}  // namespace
