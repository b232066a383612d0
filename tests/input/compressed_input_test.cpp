// Compressed files viewed by the executable in its scripting mode: every
// format, members one after another, data cut short or followed by garbage,
// empty and UTF-16 texts, [Input] Decompress=0, a spool limited by
// [Input] MaxSpoolMB or by the file size limit, and the original untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "tests/input/input_fixtures.h"
#include "tests/support/scripted_viewer.h"

using inputtest::Filter;
using inputtest::Formats;
using inputtest::InputState;
using inputtest::NumberedLines;
using inputtest::SettledState;
using testsupport::Json;
using testsupport::LiveViewer;
using testsupport::Rows;
using testsupport::ScriptedViewer;

namespace {

constexpr const char* kRoomySettings = "[Alloc]\nMaxNumLines=1000000\n";

std::string Line(int i) { return "line " + std::to_string(i); }

std::vector<std::string> Texts(const std::vector<Json>& boxes) {
  std::vector<std::string> texts;
  for (const auto& b : boxes) texts.push_back(b["text"].asString());
  return texts;
}

// The rows of the first page and of the last, after Home and after End.
struct Pages {
  Json settled, home, end;
};
Pages Browse(LiveViewer& viewer) {
  Pages p;
  p.settled = SettledState(viewer);
  viewer.send("key Home");
  p.home = viewer.state();
  viewer.send("key End");
  p.end = viewer.state();
  return p;
}

// Rows that show lines first, first + 1, ... of NumberedLines; the last one
// may show the start of its line only.
void ExpectNumberedRows(const std::vector<std::string>& rows, int first, int visible, const std::string& what) {
  for (int r = 0; r < visible && r < static_cast<int>(rows.size()); ++r) {
    if (r + 1 == visible)
      EXPECT_EQ(Line(first + r).rfind(rows[r], 0), 0u) << what << " row " << r << ": " << rows[r];
    else
      EXPECT_EQ(rows[r], Line(first + r)) << what << " row " << r;
  }
}

TEST(CompressedInput, EachFormatShowsTheTextItHolds) {
  const int count = 3000;
  const std::string text = NumberedLines(count);
  for (const auto& format : Formats()) {
    ScriptedViewer v;
    v.setSettings(kRoomySettings);
    const auto file = v.writeFile(std::string("log.") + format.name, Filter(format.compress, text));
    LiveViewer viewer(v.executable(), {file.string()});
    const Pages p = Browse(viewer);
    const Json& input = p.settled["view"]["input"];
    EXPECT_EQ(input["source"].asString(), format.name);
    EXPECT_EQ(input["state"].asString(), "ended") << format.name;
    EXPECT_EQ(input["spooled"].asInt(), static_cast<long long>(text.size())) << format.name;
    EXPECT_EQ(p.settled["view"]["line_count"].asInt(), count) << format.name;
    const int visible = static_cast<int>(p.end["view"]["visible_rows"].asInt());
    ASSERT_GT(visible, 2);
    ExpectNumberedRows(Rows(p.home), 0, visible, format.name);
    EXPECT_EQ(Rows(p.end)[visible - 1], Line(count - 1)) << format.name;
    EXPECT_EQ(Rows(p.end)[0], Line(count - visible)) << format.name;
    viewer.finish();
    EXPECT_TRUE(viewer.of("messagebox").empty()) << format.name;
  }
}

TEST(CompressedInput, MembersOneAfterAnotherAreReadToTheEnd) {
  const std::string first = NumberedLines(700), rest = NumberedLines(1500).substr(first.size());
  for (const auto& format : Formats()) {
    ScriptedViewer v;
    v.setSettings(kRoomySettings);
    const auto file = v.writeFile("two", Filter(format.compress, first) + Filter(format.compress, rest));
    LiveViewer viewer(v.executable(), {file.string()});
    const Pages p = Browse(viewer);
    EXPECT_EQ(InputState(p.settled), "ended") << format.name;
    EXPECT_EQ(p.settled["view"]["line_count"].asInt(), 1500) << format.name;
    const int visible = static_cast<int>(p.end["view"]["visible_rows"].asInt());
    EXPECT_EQ(Rows(p.end)[visible - 1], Line(1499)) << format.name;
    viewer.finish();
    EXPECT_TRUE(viewer.of("messagebox").empty()) << format.name;
  }
}

// Cut in the middle: what the decoder gave before the cut is shown, and the
// user is told where the data ended. bzip2 and lz4 give a block only once it
// is whole, so their cut keeps less, but never anything that is not text.
TEST(CompressedInput, DataCutInTheMiddleShowsWhatCameBeforeAndSaysWhere) {
  const int count = 400000;
  const std::string text = NumberedLines(count);
  for (const auto& format : Formats()) {
    ScriptedViewer v;
    v.setSettings(kRoomySettings);
    const std::string whole = Filter(format.compress, text);
    const std::string cut = whole.substr(0, whole.size() / 2);
    const auto file = v.writeFile("cut", cut);
    LiveViewer viewer(v.executable(), {file.string()});
    const Pages p = Browse(viewer);
    EXPECT_EQ(InputState(p.settled), "cut short") << format.name;
    const long long lines = p.settled["view"]["line_count"].asInt();
    EXPECT_LT(lines, count) << format.name;
    EXPECT_LE(p.settled["view"]["input"]["spooled"].asInt(), static_cast<long long>(text.size()));
    if (lines > 0) {
      const int visible = static_cast<int>(p.end["view"]["visible_rows"].asInt());
      const int top = static_cast<int>(p.end["view"]["top_line"].asInt());
      ExpectNumberedRows(Rows(p.end), top, std::min<int>(visible, static_cast<int>(lines) - top), format.name);
    }
    viewer.finish();
    const auto texts = Texts(viewer.of("messagebox"));
    ASSERT_EQ(texts.size(), 1u) << format.name;
    EXPECT_EQ(texts[0], std::string("The ") + format.name + " data ends early, at byte " + std::to_string(cut.size()) +
                            " of the file: it was cut short. The text it holds is shown.");
  }
}

// Garbage behind whole data: all the text is shown, none of the garbage, and
// the message names the byte where the damage begins.
TEST(CompressedInput, DamageAfterTheDataShowsAllTheTextAndSaysWhere) {
  const std::string text = NumberedLines(2000);
  for (const auto& format : Formats()) {
    ScriptedViewer v;
    v.setSettings(kRoomySettings);
    const std::string whole = Filter(format.compress, text);
    const auto file = v.writeFile("damaged", whole + std::string(64, 'Z') + "\n");
    LiveViewer viewer(v.executable(), {file.string()});
    const Pages p = Browse(viewer);
    EXPECT_EQ(InputState(p.settled), "damaged") << format.name;
    EXPECT_EQ(p.settled["view"]["input"]["spooled"].asInt(), static_cast<long long>(text.size())) << format.name;
    EXPECT_EQ(p.settled["view"]["line_count"].asInt(), 2000) << format.name;
    const int visible = static_cast<int>(p.end["view"]["visible_rows"].asInt());
    EXPECT_EQ(Rows(p.end)[visible - 1], Line(1999)) << format.name;
    viewer.finish();
    const auto texts = Texts(viewer.of("messagebox"));
    ASSERT_EQ(texts.size(), 1u) << format.name;
    const std::string start = std::string("The ") + format.name + " data is damaged at byte ";
    EXPECT_EQ(texts[0].rfind(start, 0), 0u) << texts[0];
    // The damage is found within the garbage, never before the data's end.
    const long long at = std::stoll(texts[0].substr(start.size()));
    EXPECT_GE(at, static_cast<long long>(whole.size()) - 16) << texts[0];
    EXPECT_LE(at, static_cast<long long>(whole.size() + 65)) << texts[0];
  }
}

TEST(CompressedInput, EmptyAndUtf16Texts) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"UTF-16 with its mark", std::string("\xFF\xFE" "a\0\xE9\0\n\0" "b\0", 10), {"a\u00E9", "b"}},
      {"UTF-16 without a mark", std::string("x\0y\0\n\0z\0\n\0", 10), {"xy", "z"}},
      {"UTF-8", "gr\xC3\xBC\xC3\x9F\n", {"gr\u00FC\u00DF"}},
  };
  for (const auto& c : cases) {
    for (const auto& format : Formats()) {
      ScriptedViewer v;
      const auto file = v.writeFile("text", Filter(format.compress, c.text));
      LiveViewer viewer(v.executable(), {file.string()}, {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}});
      const Pages p = Browse(viewer);
      const std::string what = std::string(c.what) + ", " + format.name;
      EXPECT_EQ(InputState(p.settled), "ended") << what;
      EXPECT_EQ(p.home["view"]["line_count"].asInt(), static_cast<long long>(c.rows.size())) << what;
      const auto rows = Rows(p.home);
      for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rows.at(i), c.rows[i]) << what;
      viewer.finish();
      EXPECT_TRUE(viewer.of("messagebox").empty()) << what;
    }
  }
}

TEST(CompressedInput, DecompressZeroShowsTheFileAsItIs) {
  ScriptedViewer v;
  v.setSettings("[Input]\nDecompress=0\n");
  const auto file = v.writeFile("log.gz", Filter("gzip -c", NumberedLines(100)));
  auto r = v.run({file.string()}, "dump\n");
  const Json& s = r.lastState();
  EXPECT_TRUE(s["view"]["input"].isNull());  // no spool: the file itself
  ASSERT_FALSE(Rows(s).empty());
  EXPECT_NE(Rows(s)[0], "line 0");
  EXPECT_EQ(Rows(s)[0].substr(0, 1), "\x1F");
}

std::string Bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The spool cannot grow: reading stops, what was read stays shown as lines
// of the text, and the user is told why.
TEST(CompressedInput, SpoolThatCannotGrowKeepsWhatWasRead) {
  const int count = 400000;  // about 4.5 MB of text
  const std::string text = NumberedLines(count);
  struct Case {
    const char* what;
    const char* settings;
    std::vector<std::string> wrapper;  // runs the executable under a shell that limits it
    const char* state;
    std::string message;
  };
  const Case cases[] = {
      {"MaxSpoolMB", "[Input]\nMaxSpoolMB=1\n", {}, "limit",
       "Reading stopped after 1048576 bytes: the limit [Input] MaxSpoolMB=1 was reached. What was read is shown."},
      {"file size limit", "", {"-c", "ulimit -f 2048 && exec \"$0\" \"$@\""}, "no space",
       "(File too large). What was read is shown."},
  };
  for (const auto& c : cases) {
    ScriptedViewer v;
    std::string settings = std::string(kRoomySettings) + c.settings;
    v.setSettings(settings);
    const auto file = v.writeFile("big.gz", Filter("gzip -c", text));
    std::vector<std::string> args = c.wrapper;
    if (!args.empty()) args.push_back(v.executable().string());
    args.push_back(file.string());
    LiveViewer viewer(c.wrapper.empty() ? v.executable() : std::filesystem::path("/bin/sh"), args);
    const Pages p = Browse(viewer);
    EXPECT_EQ(InputState(p.settled), c.state) << c.what;
    const long long spooled = p.settled["view"]["input"]["spooled"].asInt();
    EXPECT_GT(spooled, 0) << c.what;
    EXPECT_LT(spooled, static_cast<long long>(text.size())) << c.what;
    const long long lines = p.settled["view"]["line_count"].asInt();
    EXPECT_GT(lines, 1000) << c.what;
    const int top = static_cast<int>(p.end["view"]["top_line"].asInt());
    const int visible = static_cast<int>(p.end["view"]["visible_rows"].asInt());
    ExpectNumberedRows(Rows(p.end), top, std::min<int>(visible, static_cast<int>(lines) - top), c.what);
    viewer.finish();
    const auto texts = Texts(viewer.of("messagebox"));
    ASSERT_EQ(texts.size(), 1u) << c.what;
    EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
  }
}

// A spool's ticks come 10 ms apart while they find lines (not the 200 ms of
// a file's), so input that has ended is all indexed, and the timer stopped,
// by the first tick 10 ms after the first screen.
TEST(CompressedInput, TicksComeSoonWhileInputArrives) {
  const int count = 400000;
  ScriptedViewer v;
  v.setSettings(kRoomySettings);
  const auto file = v.writeFile("big.gz", Filter("gzip -c", NumberedLines(count)));
  LiveViewer viewer(v.executable(), {file.string()});
  testsupport::Json s = viewer.state();
  // No time passes on the viewer's clock while the decoder works.
  while (InputState(s) == "reading") {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s = viewer.state();
  }
  ASSERT_EQ(InputState(s), "ended");
  EXPECT_TRUE(s["view"]["timer"].asBool());
  viewer.send("tick 9");
  s = viewer.state();
  EXPECT_TRUE(s["view"]["timer"].asBool()) << "not yet due";
  viewer.send("tick 1");
  s = viewer.state();
  EXPECT_FALSE(s["view"]["timer"].asBool());
  EXPECT_EQ(s["view"]["line_count"].asInt(), count);
  viewer.send("key End");
  const testsupport::Json end = viewer.state();
  const int visible = static_cast<int>(end["view"]["visible_rows"].asInt());
  EXPECT_EQ(end["view"]["top_line"].asInt(), count - visible);
  ExpectNumberedRows(Rows(end), count - visible, visible, "End");
  viewer.finish();
  EXPECT_TRUE(viewer.of("messagebox").empty());
}

TEST(CompressedInput, TheOriginalIsNeverWritten) {
  ScriptedViewer v;
  const auto file = v.writeFile("log.xz", Filter("xz -c", NumberedLines(5000)));
  struct stat before {}, after {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::string bytes = Bytes(file);
  {
    LiveViewer viewer(v.executable(), {file.string()});
    SettledState(viewer);
    for (const char* key : {"End", "PageUp", "Home", "Escape"}) viewer.send(std::string("key ") + key);
    viewer.finish();
  }
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(Bytes(file) == bytes);
}

TEST(StandardInput, HeadlessModeRefusesItAndAFileNamedDashStillOpens) {
  ScriptedViewer v;
  testsupport::ProcessOptions options;
  options.env.emplace_back("ORVELA_UI", "headless");
  options.input = "dump\n";
  const auto refused = testsupport::RunProcess(v.executable().string(), {"-"}, options);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");  // not one command was read as data or run
  EXPECT_NE(refused.err.find("cannot be viewed in the headless mode"), std::string::npos) << refused.err;

  v.writeFile("-", "dash file\n");
  testsupport::ProcessOptions here;
  here.workingDirectory = v.dir().string();
  auto r = v.run({"./-"}, "dump\n", here);
  EXPECT_EQ(Rows(r.lastState()).at(0), "dash file");
}

}  // namespace
