// The viewed file changes while the viewer runs: it is cut short, grows,
// is replaced by a rename or deleted. The viewer reads it through the handle
// it opened and the positions it indexed: rows whose lines are gone show
// empty once the page is composed again, ticks index what was added, and a
// file replaced or deleted stays readable as it was opened.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/fault_check.h"
#include "tests/faults/live_viewer.h"
#include "tests/support/scripted_viewer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Json;
using testsupport::LiveViewer;
using testsupport::Rows;
using testsupport::ScriptedViewer;

std::string Lines(int from, int to, const std::string& prefix = "line ") {
  std::string s;
  for (int i = from; i < to; ++i) s += prefix + std::to_string(i) + "\n";
  return s;
}

void Append(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::app) << bytes;
}

long long LineCount(const Json& s) { return s["view"]["line_count"].asInt(); }

// Advances the clock in steps of many timer periods until the index holds
// want lines; gives the last state.
Json TickUntil(LiveViewer& v, long long want) {
  Json s = v.state();
  for (int i = 0; i < 100 && LineCount(s) < want; ++i) {
    v.send("tick 20000");
    s = v.state();
  }
  return s;
}

struct Change {
  const char* name;
  std::string content;          // the file when the viewer starts
  unsigned readCostMs = 0;      // ORVELA_HEADLESS_READ_COST_MS
  // Changes the file while the viewer runs, and drives the viewer after it;
  // checks the states it prints.
  std::function<void(LiveViewer&, const fs::path&, const Json& first)> run;
};

void ExpectRows(const Json& s, const std::vector<std::string>& want) {
  auto rows = Rows(s);
  ASSERT_GE(rows.size(), want.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], i < want.size() ? want[i] : "") << "row " << i;
}

std::vector<Change> Table() {
  return {
      {"TruncatedBelowThePage", Lines(0, 100),
       0,
       [](LiveViewer& v, const fs::path& p, const Json& first) {
         EXPECT_EQ(LineCount(first), 100);
         fs::resize_file(p, Lines(0, 5).size());
         // A tick does not compose; the rows still show the old page.
         v.send("tick 1000");
         EXPECT_EQ(Rows(v.state())[6], "line 6");
         v.send("key Down");
         Json s = v.state();
         EXPECT_EQ(LineCount(s), 100) << "the index only grows";
         ExpectRows(s, {"line 1", "line 2", "line 3", "line 4"});
         v.send("key End");
         ExpectRows(v.state(), {});
         v.send("key Home");
         ExpectRows(v.state(), {"line 0", "line 1", "line 2", "line 3", "line 4"});
       }},
      {"TruncatedInsideALine", Lines(0, 100),
       0,
       [](LiveViewer& v, const fs::path& p, const Json&) {
         fs::resize_file(p, Lines(0, 3).size() + 3);
         v.send("key Down");
         v.send("key Up");
         ExpectRows(v.state(), {"line 0", "line 1", "line 2", "lin"});
       }},
      {"TruncatedToNothing", Lines(0, 100),
       0,
       [](LiveViewer& v, const fs::path& p, const Json&) {
         fs::resize_file(p, 0);
         v.send("key PageDown");
         v.send("key Right");
         ExpectRows(v.state(), {});
       }},
      // The first pass runs out of time, the timer indexes the rest, and
      // what is appended while it runs.
      {"GrownWhileIndexing", Lines(0, 300),
       20,
       [](LiveViewer& v, const fs::path& p, const Json& first) {
         ASSERT_TRUE(first["view"]["timer"].asBool());
         ASSERT_LT(LineCount(first), 300);
         Append(p, Lines(300, 500));
         Json s = TickUntil(v, 500);
         EXPECT_EQ(LineCount(s), 500);
         v.send("key End");
         s = v.state();
         auto rows = Rows(s);
         ASSERT_FALSE(rows.empty());
         EXPECT_EQ(rows.back(), "line 499");
       }},
      // Once the ticks have reached the end the timer goes on, and lines
      // added later are indexed by the next ticks.
      {"GrownAfterTheIndexCaughtUp", Lines(0, 300),
       20,
       [](LiveViewer& v, const fs::path& p, const Json&) {
         Json s = TickUntil(v, 300);
         ASSERT_EQ(LineCount(s), 300);
         v.send("tick 20000");
         EXPECT_EQ(LineCount(v.state()), 300);
         Append(p, Lines(300, 320));
         s = TickUntil(v, 320);
         EXPECT_EQ(LineCount(s), 320);
         EXPECT_TRUE(s["view"]["timer"].asBool());
         v.send("key End");
         EXPECT_EQ(Rows(v.state()).back(), "line 319");
       }},
      // The last line had no line end: once the file grows it is read again
      // from its start, so what was added to it stays one line with it.
      {"GrownInItsLastLine", Lines(0, 300) + "partial",
       20,
       [](LiveViewer& v, const fs::path& p, const Json&) {
         TickUntil(v, 301);
         Append(p, " more\nnext\n");
         Json s = TickUntil(v, 302);
         EXPECT_EQ(LineCount(s), 302);
         v.send("key End");
         auto rows = Rows(v.state());
         ASSERT_GE(rows.size(), 3u);
         EXPECT_EQ(rows[rows.size() - 3], "line 299");
         EXPECT_EQ(rows[rows.size() - 2], "partial more");
         EXPECT_EQ(rows[rows.size() - 1], "next");
       }},
      // A first pass that reached the end starts no timer: the index stays.
      {"GrownAfterACompleteFirstPass", Lines(0, 10),
       0,
       [](LiveViewer& v, const fs::path& p, const Json& first) {
         ASSERT_FALSE(first["view"]["timer"].asBool());
         Append(p, Lines(10, 20));
         v.send("tick 20000");
         v.send("key End");
         Json s = v.state();
         EXPECT_EQ(LineCount(s), 10);
         EXPECT_EQ(Rows(s)[9], "line 9");
       }},
      {"ReplacedByARename", Lines(0, 100, "old "),
       0,
       [](LiveViewer& v, const fs::path& p, const Json&) {
         fs::path fresh = p.parent_path() / "fresh.txt";
         std::ofstream(fresh, std::ios::binary) << Lines(0, 3, "new ");
         fs::rename(fresh, p);
         v.send("key Down");
         Json s = v.state();
         EXPECT_EQ(LineCount(s), 100);
         EXPECT_EQ(Rows(s)[0], "old 1");
         v.send("key End");
         EXPECT_EQ(Rows(v.state()).back(), "old 99");
       }},
      {"Deleted", Lines(0, 100, "old "),
       0,
       [](LiveViewer& v, const fs::path& p, const Json&) {
         fs::remove(p);
         v.send("key PageDown");
         v.send("key Up");
         Json s = v.state();
         EXPECT_EQ(Rows(s)[0], "old " + std::to_string(s["view"]["top_line"].asInt()));
         v.send("key End");
         EXPECT_EQ(Rows(v.state()).back(), "old 99");
       }},
  };
}

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangingFileTest : public ::testing::TestWithParam<Change> {};

TEST_P(ChangingFileTest, ReadAsItIsNowNeverCrashes) {
  const Change& c = GetParam();
  ScriptedViewer folder;
  const fs::path file = folder.writeFile("viewed.txt", c.content);
  LiveViewer::Env env;
  if (c.readCostMs) env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", std::to_string(c.readCostMs));
  LiveViewer v(folder.executable(), {file.string()}, env);
  const Json first = v.state();
  c.run(v, file, first);
  LiveViewer::End end = v.finish();
  faults::ExpectCleanEnd(end.timedOut, end.signal, end.err);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_TRUE(v.of("messagebox").empty());
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangingFileTest, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
