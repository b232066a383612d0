// Line numbers, the status line, go to and the less keys, end to end in the
// headless scripting mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_viewer.h"
#include "tests/support/test_text.h"

using testsupport::Json;
using testsupport::NumberedLines;
using testsupport::Rows;
using testsupport::ScriptedViewer;
using testsupport::Utf16WithMark;

namespace {

// The numbers of the visible rows; -1 for a continuation (null).
std::vector<long long> Numbers(const Json& state) {
  std::vector<long long> out;
  // Null also stands for the rows below the last line, so -1 alone does not tell a continuation
  // from an unused row. It cannot clash with a real number, since lines count from 1.
  for (const Json& n : state["view"]["line_numbers"].items()) out.push_back(n.isNull() ? -1 : n.asInt());
  return out;
}

// Both features are off by default. The text ends with a line end, so a test can append another
// section to it.
constexpr const char* kNumbersAndStatus = "[View]\nStatusLine=1\nLineNumbers=1\n";

// A long line takes several index entries but one number: its first piece carries the number, the
// others null, and the next line goes on from there. The status must count the same way, so "a", a
// line of three pieces and "b" are 3 lines, not 5.
TEST(LineNumbers, CountFileLinesNotIndexEntries) {
  const std::string longLatin(5000, 'x');                 // three pieces: 2046, 2046, 908
  std::string longUtf8;
  // 6000 bytes but 3000 characters, cut as 2046 and 954. Cutting by bytes would give three pieces,
  // so the single -1 expected below also shows that the cut counts characters.
  for (int i = 0; i < 3000; ++i) longUtf8 += "\xC3\xA9";  // two pieces of characters
  // Cut as 2046, 2046 and 8 units.
  const std::u16string longWide(4100, u'w');              // three pieces
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<long long> numbers;  // of the first rows
    const char* status;
  } cases[] = {
      {"8-bit long line", "a\n" + longLatin + "\nb\n", {1, 2, -1, -1, 3}, "t.txt  lines 1-3 of 3  100%"},
      {"UTF-8 long line", "a\n" + longUtf8 + "\nb\n", {1, 2, -1, 3}, "t.txt  lines 1-3 of 3  100%"},
      {"UTF-16 long line",
       Utf16WithMark(u"a\n" + longWide + u"\nb\n"),
       {1, 2, -1, -1, 3},
       "t.txt  lines 1-3 of 3  100%"},
      {"CR LF", "a\r\nb\r\n\r\nc", {1, 2, 3, 4}, "t.txt  lines 1-4 of 4  100%"},
      {"empty lines", "\n\n\n", {1, 2, 3}, "t.txt  lines 1-3 of 3  100%"},
      {"no final line end", "a\nb", {1, 2}, "t.txt  lines 1-2 of 2  100%"},
      {"empty file", "", {}, "t.txt  0 lines  100%"},
  };
  for (const Case& c : cases) {
    ScriptedViewer v;
    v.setSettings(kNumbersAndStatus);
    auto file = v.writeFile("t.txt", c.bytes);
    auto r = v.run({file.string()}, "dump\n");
    const Json& s = r.lastState();
    std::vector<long long> got = Numbers(s);
    // The resize below would fill a short list with zeros, so the length is checked first. The
    // list covers the whole window, hence the cut to the rows of interest. For the empty file
    // nothing is left to compare, and only the status and the null row are tested.
    ASSERT_GE(got.size(), c.numbers.size()) << c.name;
    got.resize(c.numbers.size());
    EXPECT_EQ(got, c.numbers) << c.name;
    EXPECT_EQ(s["view"]["status"].asString(), c.status) << c.name;
    // Rows below the last line have no number.
    EXPECT_TRUE(s["view"]["line_numbers"][c.numbers.size() + 2].isNull()) << c.name;
  }
}

TEST(LineNumbers, ThroughBlocksOfTheTableAndWhileIndexing) {
  ScriptedViewer v;
  v.setSettings(std::string(kNumbersAndStatus) + "[Alloc]\nMaxNumLines=100000\n");
  // Every tenth line is long (two pieces), so entries and lines part ways.
  std::string text;
  // 2100 characters make pieces of 2046 and 54. The 300 long lines among 3000 therefore give 3300
  // entries.
  for (int i = 0; i < 3000; ++i) text += (i % 10 == 9 ? std::string(2100, 'L') : "l" + std::to_string(i)) + "\n";
  auto file = v.writeFile("t.txt", text);
  testsupport::ProcessOptions o;
  o.env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", "50");  // about 40 entries in the first pass
  // The huge tick finishes the indexing before the go to is typed, so the second dump shows the
  // jump over a complete index. The first dump must come before any tick to catch it half done.
  auto r = v.run({file.string()}, "dump\ntick 100000000\ntype :2001\nkey Enter\ndump\n", o);
  auto st = r.of("state");
  ASSERT_EQ(st.size(), 2u) << r.process.out;
  EXPECT_NE(st[0]["view"]["status"].asString().find("indexing"), std::string::npos);
  EXPECT_LT(st[0]["view"]["line_count"].asInt(), 3300);
  // Line 2001 starts at entry 2000, after 200 continuation pieces.
  EXPECT_EQ(st[1]["view"]["top_line"].asInt(), 2000 + 200);
  // The top line is an index entry (2200) while the number is a file line (2001). The text says
  // l2000 because the generated lines count from 0.
  EXPECT_EQ(Numbers(st[1])[0], 2001);
  EXPECT_EQ(Rows(st[1])[0], "l2000");
  EXPECT_EQ(st[1]["view"]["status"].asString().find("t.txt  lines 2001-"), 0u) << st[1]["view"]["status"].asString();
  // The total is in file lines as well: 3000, not the 3300 entries.
  EXPECT_NE(st[1]["view"]["status"].asString().find(" of 3000  "), std::string::npos);
  EXPECT_EQ(st[1]["view"]["status"].asString().find("indexing"), std::string::npos);
}

TEST(GoTo, LinesPercentagesEndAndInvalidInput) {
  // 100 lines of 8 bytes ("line 00\n"), 17 rows: the last page starts at 83.
  std::string text;
  // The padding keeps all lines at 8 bytes, so percentages of the 800 bytes fall on line starts:
  // 50% is byte 400, entry 50, and 10% is byte 80, entry 10.
  for (int i = 0; i < 100; ++i) text += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
  // Line numbers count from 1 and the top line from 0, so "50" gives 49; "0" acts as "1". A number
  // past the end stops at the last page, as 5000 does, but one too large for 64 bits is refused
  // like any other invalid input.
  struct Case {
    const char* input;
    int top;
    const char* prompt;  // null: closed
  } cases[] = {
      {"1", 0, nullptr},    {"0", 0, nullptr},        {"50", 49, nullptr},  {" 84 ", 83, nullptr},
      {"83", 82, nullptr},  {"100", 83, nullptr},     {"5000", 83, nullptr}, {"0%", 0, nullptr},
      {"50%", 50, nullptr}, {"10%", 10, nullptr},     {"100%", 83, nullptr}, {"$", 83, nullptr},
      {"abc", 20, "Go to: a line number, N% or $"},   {"-5", 20, "Go to: a line number, N% or $"},
      {"150%", 20, "Go to: a line number, N% or $"},  {"", 20, "Go to: a line number, N% or $"},
      {"5.5", 20, "Go to: a line number, N% or $"},   {"99999999999999999999", 20, "Go to: a line number, N% or $"},
  };
  for (const Case& c : cases) {
    ScriptedViewer v;
    auto file = v.writeFile("t.txt", text);
    // From line 21, so that an invalid input visibly moves nothing.
    auto r = v.run({file.string()}, "type :21\nkey Enter\ntype :" + std::string(c.input) + "\nkey Enter\ndump\n");
    const Json& s = r.lastState();
    EXPECT_EQ(s["view"]["top_line"].asInt(), c.top) << c.input;
    // A valid input closes the prompt even when the view stops short of the line asked for. An
    // invalid one leaves the message there and the view on entry 20.
    if (c.prompt)
      EXPECT_EQ(s["view"]["prompt"].asString(), c.prompt) << c.input;
    else
      EXPECT_TRUE(s["view"]["prompt"].isNull()) << c.input;
    EXPECT_TRUE(s["view"]["status"].isNull()) << c.input;  // off by default
    EXPECT_TRUE(s["view"]["line_numbers"].isNull()) << c.input;
  }
}

// One run covers both ends of a long go to: the first is cancelled halfway, the second is left to
// finish. The short tick of 30 leaves the first one pending, so that PageDown and Escape meet it
// while it is still indexing.
TEST(GoTo, BeyondTheIndexedPartIndexesOnTheWayAndEscapeCancels) {
  ScriptedViewer v;
  v.setSettings("[Alloc]\nMaxNumLines=1000000\n");
  auto file = v.writeFile("t.txt", NumberedLines(50000));
  testsupport::ProcessOptions o;
  o.env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", "50");
  auto r = v.run({file.string()},
                 "type :40000\nkey Enter\ntick 30\ndump\nkey PageDown\ndump\nkey Escape\ndump\n"
                 "type :40000\nkey Enter\ntick 100000000\ndump\n",
                 o);
  auto st = r.of("state");
  // Four states also show that Escape cancelled the go to and did not end the program, which would
  // have lost the last dump.
  ASSERT_EQ(st.size(), 4u) << r.process.out;
  const std::string progress = st[0]["view"]["prompt"].asString();
  EXPECT_EQ(progress.find("Go to line 40000: indexing, "), 0u) << progress;
  EXPECT_NE(progress.find("% (Escape cancels)"), std::string::npos);
  EXPECT_EQ(st[0]["view"]["top_line"].asInt(), 0);
  EXPECT_EQ(st[1]["view"]["top_line"].asInt(), 0);  // keys do nothing else meanwhile
  EXPECT_TRUE(st[2]["view"]["prompt"].isNull());      // cancelled: nothing moved
  EXPECT_EQ(st[2]["view"]["top_line"].asInt(), 0);
  EXPECT_EQ(r.exitEventCode(), 0);
  EXPECT_EQ(st[3]["view"]["top_line"].asInt(), 39999);
  EXPECT_EQ(Rows(st[3])[0], "line 39999");
  EXPECT_TRUE(st[3]["view"]["prompt"].isNull());
}

TEST(GoTo, PercentAndEndBeyondTheIndexedPart) {
  struct Case {
    const char* input;
    // The last page starts 17 rows before the end, at 49983, and both "$" and "100%" stop there.
    int top;
  } cases[] = {{"50%", 25000}, {"$", 50000 - 17}, {"100%", 50000 - 17}};
  for (const Case& c : cases) {
    ScriptedViewer v;
    v.setSettings("[Alloc]\nMaxNumLines=1000000\n");
    // Lines of equal length, so that 50 % of the bytes is line 25000.
    std::string text;
    for (int i = 0; i < 50000; ++i) {
      std::string n = std::to_string(i);
      // The largest number has five digits, so the padding length stays positive. Each line is 7
      // bytes, and half of the 350000 bytes is 175000, the start of entry 25000.
      text += std::string(6 - n.size(), '0') + n + "\n";
    }
    auto file = v.writeFile("t.txt", text);
    testsupport::ProcessOptions o;
    o.env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", "50");
    auto r = v.run({file.string()}, "type :" + std::string(c.input) + "\nkey Enter\ntick 100000000\ndump\n", o);
    EXPECT_EQ(r.lastState()["view"]["top_line"].asInt(), c.top) << c.input;
  }
}

TEST(StatusLine, TakesOneRowAndEqualsShowsItOnceWhenOff) {
  ScriptedViewer v;
  auto file = v.writeFile("t.txt", NumberedLines(100));
  auto off = v.run({file.string()}, "key PageDown\ntype =\ndump\nkey Down\ndump\n");
  auto st = off.of("state");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0]["view"]["visible_rows"].asInt(), 17);
  EXPECT_TRUE(st[0]["view"]["status"].isNull());
  EXPECT_EQ(st[0]["view"]["prompt"].asString(), "t.txt  lines 18-34 of 100  33%");
  // The next key takes the message away and does what it does.
  EXPECT_TRUE(st[1]["view"]["prompt"].isNull());
  // PageDown left the top at 17, so 18 shows that Down was carried out and not used up by closing
  // the message.
  EXPECT_EQ(st[1]["view"]["top_line"].asInt(), 18);

  v.setSettings("[View]\nStatusLine=1\n");
  auto on = v.run({file.string()}, "dump\nkey End\ndump\n");
  st = on.of("state");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0]["view"]["visible_rows"].asInt(), 16);  // (248 - 14) / 14
  EXPECT_EQ(st[0]["view"]["status"].asString(), "t.txt  lines 1-16 of 100  14%");
  EXPECT_EQ(st[1]["view"]["status"].asString(), "t.txt  lines 85-100 of 100  100%");
  // Painted last, at the bottom of the client area (248 - 14).
  const Json& painted = st[1]["view"]["painted"];
  const Json& last = painted[painted.size() - 1];
  EXPECT_EQ(last["y"].asInt(), 234);
  EXPECT_EQ(last["text"].asString(), "t.txt  lines 85-100 of 100  100%");
}

TEST(Gutter, IsNotPartOfTheRowsAndDoesNotMoveWithTheOffset) {
  ScriptedViewer v;
  auto file = v.writeFile("t.txt", NumberedLines(120));
  auto r = v.run({file.string()}, "type #\nkey Right\nkey Right\ndump\ntype #\ndump\n");
  auto st = r.of("state");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(Rows(st[0])[0], "ne 0");  // the composed rows as without the gutter
  EXPECT_EQ(Numbers(st[0])[0], 1);
  const Json& painted = st[0]["view"]["painted"];
  // Three digits and a blank, 6 pixels a character, then the row.
  EXPECT_EQ(painted[0]["text"].asString(), "  1");
  EXPECT_EQ(painted[0]["x"].asInt(), 0);
  EXPECT_EQ(painted[1]["text"].asString(), "ne 0");
  EXPECT_EQ(painted[1]["x"].asInt(), 24);
  EXPECT_TRUE(st[1]["view"]["line_numbers"].isNull());
  EXPECT_EQ(st[1]["view"]["painted"][0]["x"].asInt(), 0);
  EXPECT_EQ(st[1]["view"]["painted"][0]["text"].asString(), "ne 0");
}

// Letters are tried both as keys and as typed characters, where case matters: g goes to the start
// and G to the end. "Gbb" goes to 83 and back two pages of 17, to 49. With Ctrl or Alt, J does
// nothing.
TEST(LessKeys, MoveAsTheirTableKeysDo) {
  struct Case {
    const char* script;
    int top;
  } cases[] = {
      {"key Space\n", 17},          {"key Space\nkey B\n", 0},   {"key J\nkey J\n", 2},
      {"key J\nkey J\nkey K\n", 1}, {"key Shift+G\n", 83},       {"key Shift+G\nkey G\n", 0},
      {"type  \n", 17},             {"type jjjk\n", 2},          {"type Gbb\n", 49},
      {"key Ctrl+J\n", 0},          {"key Alt+J\n", 0},
  };
  for (const Case& c : cases) {
    ScriptedViewer v;
    auto file = v.writeFile("t.txt", NumberedLines(100));
    auto r = v.run({file.string()}, std::string(c.script) + "dump\n");
    EXPECT_EQ(r.lastState()["view"]["top_line"].asInt(), c.top) << c.script;
  }
}

TEST(LessKeys, QuitsAsEscapeDoes) {
  for (const char* quit : {"key Q\n", "type q\n"}) {
    ScriptedViewer v;
    auto file = v.writeFile("t.txt", NumberedLines(10));
    // The host has to be named before the quitting key, since the program ends on that key.
    auto r = v.run({file.string()}, std::string("host Gantry\n") + quit + "dump\n");
    auto hosts = r.of("host");
    ASSERT_EQ(hosts.size(), 1u) << quit;
    EXPECT_EQ(hosts[0]["message"].asInt(), 1024);
    // The host receives the Escape code, 27, for q as well, so it cannot tell the two keys apart.
    EXPECT_EQ(hosts[0]["wparam"].asInt(), 27);
    EXPECT_EQ(hosts[0]["lparam"].asInt(), 3221291009LL);
    EXPECT_TRUE(r.of("state").empty()) << quit;  // ended before the dump
    EXPECT_EQ(r.exitEventCode(), 0);
  }
}

TEST(Help, ListsEveryKeyAndTheSettingsFileAndAnyKeyClosesIt) {
  for (const char* open : {"key H\n", "key F1\n"}) {
    // Each of these keys does something visible outside the help: Escape and Q end the program, a
    // colon opens the prompt, PageDown scrolls. The second dump would show any such effect, or be
    // missing.
    for (const char* close : {"key Escape\n", "key Q\n", "type :\n", "key PageDown\n"}) {
      ScriptedViewer v;
      auto file = v.writeFile("t.txt", NumberedLines(100));
      auto r = v.run({file.string()}, std::string(open) + "dump\n" + close + "dump\n");
      auto st = r.of("state");
      ASSERT_EQ(st.size(), 2u) << open << close;
      EXPECT_TRUE(st[0]["view"]["help"].asBool());
      std::string shown;
      // The line end between runs keeps a key name from matching across two of them.
      for (const Json& run : st[0]["view"]["painted"].items()) shown += run["text"].asString() + "\n";
      for (const char* key : {"Down j", "Up k", "PageDown Space", "PageUp b", "Home g Ctrl+PageUp", "End G Ctrl+PageDown",
                              "Left / Right, Ctrl+Left", ":  ", "#  ", "=  ", "F  ", "h F1", "Escape q"})
        EXPECT_NE(shown.find(std::string(key)), std::string::npos) << key;
      EXPECT_NE(shown.find((v.dir() / "Orvela.INI").string()), std::string::npos) << shown;
      // Closed, and the closing key did nothing else.
      EXPECT_FALSE(st[1]["view"]["help"].asBool()) << close;
      EXPECT_EQ(st[1]["view"]["top_line"].asInt(), 0) << close;
      EXPECT_TRUE(st[1]["view"]["prompt"].isNull()) << close;
      EXPECT_EQ(r.exitEventCode(), 0);
    }
  }
}

TEST(NewKeys, DefaultsPaintAndReportAsBefore) {
  ScriptedViewer v;
  auto file = v.writeFile("t.txt", NumberedLines(40));
  auto r = v.run({file.string()}, "key PageDown\ndump\n");
  const Json& s = r.lastState();
  EXPECT_EQ(s["view"]["visible_rows"].asInt(), 17);
  EXPECT_TRUE(s["view"]["status"].isNull());
  EXPECT_TRUE(s["view"]["line_numbers"].isNull());
  EXPECT_FALSE(s["view"]["follow"].asBool());
  const Json& painted = s["view"]["painted"];
  // Exactly one run for each row: a gutter or a status line would add runs.
  ASSERT_EQ(painted.size(), 17u);
  for (std::size_t i = 0; i < painted.size(); ++i) {
    EXPECT_EQ(painted[i]["x"].asInt(), 0);
    EXPECT_EQ(painted[i]["y"].asInt(), static_cast<long long>(i) * 14);
    EXPECT_EQ(painted[i]["text"].asString(), i + 17 < 40 ? "line " + std::to_string(i + 17) : "");
  }
}

}  // namespace

TEST(StatusLine, SaysWhatTheLastSearchFound) {
  ScriptedViewer v;
  v.setSettings("[View]\nStatusLine=1\n");
  auto file = v.writeFile("t.txt", NumberedLines(100));
  struct Case {
    const char* script;
    const char* status;
  } cases[] = {
      {"dump\n", "t.txt  lines 1-16 of 100  14%"},
      {"type /line 50\nkey Enter\ndump\n", "t.txt  lines 51-66 of 100  65%  /line 50"},
      {"type /zzz\nkey Enter\ndump\n", "t.txt  lines 1-16 of 100  14%  /zzz not found"},
      // Backward from the top wraps to the last "line 5…" before the end: line 59.
      {"type ?line 5\nkey Enter\ndump\n", "t.txt  lines 60-75 of 100  74%  ?line 5 wrapped"},
      {"type /re:(\nkey Enter\ndump\n", "t.txt  lines 1-16 of 100  14%  /re:( invalid"},
  };
  for (const Case& c : cases) {
    auto r = v.run({file.string()}, c.script);
    auto st = r.of("state");
    ASSERT_EQ(st.size(), 1u) << c.script << r.process.out;
    EXPECT_EQ(st[0]["view"]["status"].asString(), c.status) << c.script;
  }
}
