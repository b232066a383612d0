/*
 * Checks the way from process arguments to a path and a title. SplitCommandLine is tested on its
 * own with a table, BuildCommandLine on its quoting and on a round trip through the splitter.
 * ArgumentsToStart is then run with a fake existence check, so no case depends on the files on
 * disk.
 */
#include <algorithm>
#include <string>
#include <vector>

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
  // Both start with old text, so a case that expects an empty string also proves that the output
  // was overwritten.
  CString path(u"stale"), title(u"stale");
  SplitCommandLine(CString(c.line), path, title);
  EXPECT_EQ(path.ToUtf8(), CString(c.path).ToUtf8());
  EXPECT_EQ(title.ToUtf8(), CString(c.title).ToUtf8());
}

// Pins the quoting rules: an opening quote inside a token continues it, but a closing quote ends
// it, so ab"c d"e gives "abc d" and then "e". Only blanks separate, a tab does not, and tokens
// after the second are dropped.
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
  // The empty argument has to come out as "" or the arguments after it would move up one place.
  const char* argv[] = {"orvela", "my notes.txt", "My title", "", "plain"};
  EXPECT_EQ(BuildCommandLine(5, argv).ToUtf8(), "\"my notes.txt\" \"My title\" \"\" plain");
  const char* none[] = {"orvela"};
  EXPECT_TRUE(BuildCommandLine(1, none).IsEmpty());
}

TEST(BuildCommandLineTest, ShellArgumentsSplitBackIntoTheSameTokens) {
  // The byte 0xFF is never valid in UTF-8, so this also checks that such a file name survives the
  // conversion to CString and back.
  const char* argv[] = {"orvela", "/tmp/dir with blanks/f\xFF.txt", "A title"};
  CString path, title;
  SplitCommandLine(BuildCommandLine(3, argv), path, title);
  EXPECT_EQ(path.ToUtf8(), argv[1]);
  EXPECT_EQ(title.ToUtf8(), argv[2]);
}

// How the process arguments become the path and the title. Only the names in
// `existing` exist.
TEST(ArgumentsToStartTest, ArgumentsStandAsTheyAreUnlessOneIsAHostLine) {
  // whole means that path and title are taken from the arguments directly. It matters for names
  // with quotes: the command line built for my "best" notes.txt does not escape them, so splitting
  // it would end the path at the inner quote.
  struct Case {
    std::vector<std::string> args;  // after the program's name
    bool whole;
    std::string path, title;
    std::string commandLine;  // what start-up sees as its command line
  };
  const Case cases[] = {
      {{}, false, "", "", ""},
      {{"notes.txt"}, true, "notes.txt", "", "notes.txt"},
      {{"q\"x.txt"}, true, "q\"x.txt", "", "q\"x.txt"},
      {{"my \"best\" notes.txt", "A \"title\""}, true, "my \"best\" notes.txt", "A \"title\"",
       "\"my \"best\" notes.txt\" \"A \"title\"\""},
      {{"a\tb\nc \\d", "t", "ignored"}, true, "a\tb\nc \\d", "t", "\"a\tb\nc \\d\" t ignored"},
      {{"", "t"}, true, "", "t", "\"\" t"},
      {{""}, true, "", "", "\"\""},
      // One argument with a quote that names nothing: a host's command line.
      {{"\"dir with blanks/f.txt\" \"Build log\""}, false, "dir with blanks/f.txt", "Build log",
       "\"dir with blanks/f.txt\" \"Build log\""},
      {{"\"unclosed"}, false, "unclosed", "", "\"unclosed"},
      // Without a quote a single argument is the path, blanks and all.
      {{"plain words.txt"}, true, "plain words.txt", "", "\"plain words.txt\""},
  };
  // These names make the difference for a lone argument with a quote: q"x.txt is listed and stays
  // whole, while "unclosed is not and gets split.
  static const std::vector<std::string> existing = {"q\"x.txt", "my \"best\" notes.txt"};
  auto exists = [](const char* p) {
    return std::find(existing.begin(), existing.end(), std::string(p)) != existing.end();
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"orvela"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    const StartArguments start = ArgumentsToStart(static_cast<int>(argv.size()), argv.data(), exists);
    EXPECT_EQ(start.whole, c.whole);
    CString path = start.path, title = start.title;
    // Where the arguments are not whole, the expected path and title come from splitting the
    // command line.
    if (!start.whole) SplitCommandLine(start.commandLine, path, title);
    EXPECT_EQ(path.ToUtf8(), c.path);
    EXPECT_EQ(title.ToUtf8(), c.title);
    EXPECT_EQ(start.commandLine.ToUtf8(), c.commandLine);
  }
}

}  // namespace
