// Search end to end in the headless scripting mode: the prompt, where a match
// puts the view, the messages, the highlighted columns and the painted runs,
// a search that runs in slices past the indexed part, its cancelling, and the
// capacity reached on the way.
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

// The highlighted spans of row r as "b-e" words.
std::string Spans(const Json& state, std::size_t r) {
  std::string out;
  const Json& rows = state["view"]["highlights"];
  if (r >= rows.size()) return "?";
  for (std::size_t i = 0; i < rows[r].size(); ++i)
    out += (i ? " " : "") + std::to_string(rows[r][i][0].asInt()) + "-" + std::to_string(rows[r][i][1].asInt());
  return out;
}

std::string State(const Json& state) {
  const Json& s = state["view"]["search"];
  return s.isNull() ? "none" : s["state"].asString();
}

std::string Prompt(const Json& state) {
  const Json& p = state["view"]["prompt"];
  return p.isNull() ? "(none)" : p.asString();
}

}  // namespace

TEST(Search, WhereAMatchPutsTheView) {
  // 100 lines; the interesting ones are on 20, 50 and 97 (on the last page,
  // which starts at line 83 with the 17 rows of the default window).
  std::string file;
  for (int i = 0; i < 100; ++i) {
    if (i == 20) file += "\tx\tneedle after tabs\n";
    else if (i == 50) file += "line 50 the NEEDLE\n";
    else if (i == 97) file += std::string(300, '.') + "needle far right\n";
    else if (i == 60) file += "ERROR 1234 disk\n";
    else file += "line " + std::to_string(i) + "\n";
  }
  struct Case {
    const char* name;
    std::string script;  // before the dump
    int topLine;
    int firstColumn;
    const char* state;
    const char* prompt;
    const char* row0Spans;  // highlighted columns of the top row
  };
  const Case cases[] = {
      {"literal, after tabs", "type /needle\nkey Enter\n", 20, 0, "found", "(none)", "8-14"},
      {"smart case: a capital", "type /NEEDLE\nkey Enter\n", 50, 0, "found", "(none)", "12-18"},
      {"n goes on", "type /needle\nkey Enter\ntype n\n", 50, 0, "found", "(none)", "12-18"},
      {"a match on the last page, right of the columns",
       "type /needle\nkey Enter\ntype n\ntype n\n", 83, 300, "found", "(none)", ""},
      {"n past the last page's match wraps", "type /needle\nkey Enter\ntype nnn\n", 20, 3, "wrapped",
       "search wrapped", "0-6"},
      {"backward wraps to the end", "type ?needle\nkey Enter\n", 83, 300, "wrapped", "search wrapped", ""},
      {"N reverses", "type /needle\nkey Enter\ntype n\ntype N\n", 20, 0, "found", "(none)", "8-14"},
      {"an empty pattern repeats", "type /needle\nkey Enter\ntype /\nkey Enter\n", 50, 0, "found", "(none)",
       "12-18"},
      {"expression", "type /re:ERROR [0-9]{4}\nkey Enter\n", 60, 0, "found", "(none)", "0-10"},
      {"not found: nothing moves", "key Down\ntype /zebra\nkey Enter\n", 1, 0, "not-found", "Pattern not found",
       ""},
      {"invalid expression: nothing moves", "key Down\ntype /re:ab(\nkey Enter\n", 1, 0, "error",
       "Invalid pattern: missing closing parenthesis at offset 3", ""},
      {"Escape in the prompt only closes it", "key Down\ntype /needle\nkey Escape\n", 1, 0, "none", "(none)", ""},
      {"Up recalls the last pattern", "type /NEEDLE\nkey Enter\nkey Home\ntype /\nkey Up\nkey Enter\n", 50, 0,
       "found", "(none)", "12-18"},
  };
  ScriptedViewer v;
  const auto path = v.writeFile("f.txt", file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = v.run({path.string()}, c.script + "dump\n");
    const Json& s = r.lastState();
    EXPECT_EQ(s["view"]["top_line"].asInt(), c.topLine);
    EXPECT_EQ(s["view"]["first_column"].asInt(), c.firstColumn);
    EXPECT_EQ(State(s), c.state);
    EXPECT_EQ(Prompt(s), c.prompt);
    if (State(s) != "none") {
      EXPECT_EQ(Spans(s, 0), c.row0Spans);
    }
    EXPECT_EQ(r.exitEventCode(), 0);
  }
}

TEST(Search, HighlightIsPaintedOnEveryMatchOfTheRowsShown) {
  ScriptedViewer v;
  const auto path = v.writeFile("f.txt", "ab ab\nxx\n\tab\n" + NumberedLines(3));
  auto r = v.run({path.string()}, "type /ab\nkey Enter\ndump\nkey Right\ndump\n");
  auto states = r.of("state");
  ASSERT_EQ(states.size(), 2u);
  // The match on line 2 cannot be the top line of six lines: the view stays,
  // and every match on it is highlighted; "\tab" is composed as "    ab".
  EXPECT_EQ(states[0]["view"]["top_line"].asInt(), 0);
  EXPECT_EQ(Spans(states[0], 0), "0-2 3-5");
  EXPECT_EQ(Spans(states[0], 1), "");
  EXPECT_EQ(Spans(states[0], 2), "4-6");
  std::vector<std::string> painted;
  for (const Json& run : states[0]["view"]["painted"].items())
    if (run.has("highlight")) painted.push_back(run["text"].asString());
  EXPECT_EQ(painted, (std::vector<std::string>{"ab", "ab", "ab"}));
  // One character of offset: "b ab", and the tab is dropped.
  EXPECT_EQ(Spans(states[1], 0), "0-1 2-4");
  EXPECT_EQ(Spans(states[1], 2), "0-2");
}

TEST(Search, EncodingsAndLongLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> env;
    std::string typed;
    const char* spans;  // on row 2, where the match's line is
  };
  const std::string longLine = std::string(3000, 'x') + "needle\n";
  const Case cases[] = {
      {"UTF-8 multi-byte", "a\nb\ncaf\xC3\xA9 CR\xC3\x88ME\nd\n", {{"ORVELA_CHARSET", "UTF-8"}}, "cr\xC3\xA8me", "5-10"},
      {"UTF-16", Utf16WithMark(u"a\nb\n\u00e9t\u00e9 NEEDLE\n"), {}, "needle", "4-10"},
      {"8-bit code page", "a\nb\n\xCF\xD0\xC8\xC2\xC5\xD2\n", {{"ORVELA_CHARSET", "CP1251"}},
       "\xD0\xBF\xD1\x80\xD0\xB8", "0-3"},
      // The line's second piece (from character 2046 on) holds the match.
      {"a continuation piece", "a\n" + longLine, {}, "needle", ""},
  };
  ScriptedViewer v;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = v.writeFile("f.txt", c.bytes);
    testsupport::ProcessOptions options;
    options.env = c.env;
    auto r = v.run({path.string()}, "type /" + c.typed + "\nkey Enter\ndump\n", options);
    const Json& s = r.lastState();
    EXPECT_EQ(State(s), "found");
    EXPECT_EQ(s["view"]["top_line"].asInt(), 0);  // too few lines to move
    if (std::string(c.spans).empty()) {
      EXPECT_EQ(s["view"]["first_column"].asInt(), 954);  // the match's start: 3000 - 2046
      EXPECT_EQ(Spans(s, 2), "0-6");
    } else {
      EXPECT_EQ(Spans(s, 2), c.spans);
    }
  }
}

TEST(Search, RunsInSlicesPastTheIndexedPart) {
  // Every reading of the clock costs 100 ms: the first pass indexes about 20
  // lines, and the search goes on in slices, indexing on the way.
  ScriptedViewer v;
  std::string file = NumberedLines(1500) + "the needle\n" + NumberedLines(10, "tail ");
  const auto path = v.writeFile("f.txt", file);
  testsupport::ProcessOptions slow;
  slow.env = {{"ORVELA_HEADLESS_READ_COST_MS", "100"}};
  auto r = v.run({path.string()}, "type /needle\nkey Enter\ndump\ntick 100000\ndump\n", slow);
  auto states = r.of("state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(State(states[0]), "running");
  EXPECT_EQ(Prompt(states[0]).rfind("Searching\xE2\x80\xA6 ", 0), 0u) << Prompt(states[0]);
  EXPECT_EQ(states[0]["view"]["top_line"].asInt(), 0);
  EXPECT_EQ(State(states[1]), "found");
  // The match's line is on the last page of the lines indexed when it was
  // found, or on top.
  const int top = states[1]["view"]["top_line"].asInt();
  EXPECT_GE(states[1]["view"]["line_count"].asInt(), 1501);
  EXPECT_LE(top, 1500);
  EXPECT_GE(top, 1500 - 16);
  EXPECT_EQ(Rows(states[1])[static_cast<std::size_t>(1500 - top)], "the needle");

  // Escape, or a navigation key, cancels it and leaves the view where it was.
  for (const char* key : {"Escape", "PageDown"}) {
    SCOPED_TRACE(key);
    auto c = v.run({path.string()}, std::string("type /needle\nkey Enter\nkey ") + key + "\ntick 100000\ndump\n", slow);
    const Json& s = c.lastState();
    EXPECT_EQ(State(s), "cancelled");
    EXPECT_EQ(s["view"]["top_line"].asInt(), 0);
    EXPECT_EQ(Prompt(s), "(none)");
    EXPECT_EQ(c.exitEventCode(), 0);
  }
}

TEST(Search, CapacityReachedWhileSearching) {
  ScriptedViewer v;
  v.setSettings("[Alloc]\nMaxNumLines=100\n");
  const auto path = v.writeFile("f.txt", NumberedLines(300) + "needle\n");
  testsupport::ProcessOptions slow;
  slow.env = {{"ORVELA_HEADLESS_READ_COST_MS", "100"}};
  auto r = v.run({path.string()}, "type /needle\nkey Enter\ntick 100000\ndump\n", slow);
  const Json& s = r.lastState();
  EXPECT_EQ(State(s), "not-found");
  EXPECT_EQ(s["view"]["line_count"].asInt(), 100);
  auto boxes = r.of("messagebox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"].asString(), "Max number of lines overflow !");
}

TEST(Search, EscapeOutsideThePromptStillEndsTheViewer) {
  ScriptedViewer v;
  const auto path = v.writeFile("f.txt", NumberedLines(5));
  auto r = v.run({path.string()}, "type /line\nkey Escape\ndump\nkey Escape\ndump\n");
  EXPECT_EQ(r.of("state").size(), 1u);  // the second dump comes after the end
  EXPECT_EQ(Prompt(r.of("state")[0]), "(none)");
  EXPECT_EQ(r.exitEventCode(), 0);
}
