// The real executable, driven through its scripting mode on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/sanitizers.h"
#include "tests/support/scripted_viewer.h"
#include "tests/support/test_text.h"

using testsupport::Json;
using testsupport::NumberedLines;
using testsupport::Rows;
using testsupport::ScriptedViewer;

namespace {

std::string Text(const Json& j) { return j.asString(); }

TEST(HeadlessViewer, StartupMessagesAndExitStatus) {
  ScriptedViewer v;
  struct Case {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{}, "This program needs a filename like parameter."},
      {{""}, "File not found !"},
      {{(v.dir() / "missing.txt").string()}, "File not found !"},
      {{v.dir().string()}, "File not found !"},
  };
  for (const auto& c : cases) {
    auto r = v.run(c.args, "");
    ASSERT_FALSE(r.process.timedOut);
    auto boxes = r.of("messagebox");
    ASSERT_EQ(boxes.size(), 1u) << r.process.out;
    EXPECT_EQ(Text(boxes[0]["caption"]), "Folium");
    EXPECT_EQ(Text(boxes[0]["text"]), c.text);
    EXPECT_EQ(boxes[0]["type"].asInt(), 0);
    EXPECT_EQ(r.exitEventCode(), 1);
    EXPECT_EQ(r.process.exitCode, 1);
  }
}

TEST(HeadlessViewer, DefaultsWithoutSettingsFile) {
  ScriptedViewer v;
  auto file = v.writeFile("a.txt", NumberedLines(3));
  auto r = v.run({file.string()}, "dump\n");
  const Json& s = r.lastState();
  EXPECT_EQ(Text(s["frame"]["title"]), "Folium");
  EXPECT_EQ(Text(s["frame"]["style"]), "0x10880000");  // thin border, system menu, visible
  EXPECT_EQ(s["frame"]["x"].asInt(), 100);
  EXPECT_EQ(s["frame"]["y"].asInt(), 100);
  EXPECT_EQ(s["frame"]["width"].asInt(), 400);
  EXPECT_EQ(s["frame"]["height"].asInt(), 250);
  EXPECT_TRUE(s["frame"]["topmost"].asBool());
  EXPECT_FALSE(s["frame"]["menu"].asBool());
  EXPECT_TRUE(s["frame"]["visible"].asBool());
  EXPECT_EQ(Text(s["view"]["font"]["face"]), "Courier New");
  EXPECT_EQ(s["view"]["font"]["height"].asInt(), -12);
  EXPECT_EQ(s["view"]["font"]["weight"].asInt(), 500);
  EXPECT_EQ(s["view"]["tab_size"].asInt(), 4);
  EXPECT_EQ(s["view"]["max_lines"].asInt(), 64000);
  EXPECT_EQ(s["view"]["line_count"].asInt(), 3);
  EXPECT_FALSE(s["view"]["timer"].asBool());
  EXPECT_FALSE(s["view"]["vscroll"]["visible"].asBool());
  auto rows = Rows(s);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "line 0");
  EXPECT_EQ(rows[2], "line 2");
  EXPECT_EQ(r.exitEventCode(), 0);
  EXPECT_EQ(r.process.exitCode, 0);
}

TEST(HeadlessViewer, FrameFinishedFromSettingsAndCommandLineTitle) {
  ScriptedViewer v;
  v.setSettings(
      "[Window]\nTitlebar=1\nPosX=7\nPosY=9\n[Desktop]\nHideTaskBar=0\n"
      "[ScreenPosition]\nx=50\ny=60\nWidth=300\nHeight=200\n"
      "[Font]\nnSize=16\nnWeight=700\nFaceName=DejaVu Sans Mono ; comment\n[Tab]\nNumSpaces=8\n");
  auto file = v.writeFile("notes file.txt", "a\tb\n");
  auto r = v.run({file.string(), "Build log"}, "dump\n");
  const Json& s = r.lastState();
  EXPECT_EQ(Text(s["frame"]["title"]), "Build log");
  EXPECT_EQ(Text(s["frame"]["style"]), "0x10C80000");
  EXPECT_EQ(s["frame"]["x"].asInt(), 7);
  EXPECT_EQ(s["frame"]["y"].asInt(), 9);
  EXPECT_EQ(s["frame"]["width"].asInt(), 300);
  EXPECT_EQ(s["frame"]["height"].asInt(), 200);
  EXPECT_FALSE(s["frame"]["topmost"].asBool());
  EXPECT_EQ(Text(s["view"]["font"]["face"]), "DejaVu Sans Mono");
  EXPECT_EQ(s["view"]["font"]["height"].asInt(), -16);
  EXPECT_EQ(s["view"]["font"]["weight"].asInt(), 700);
  EXPECT_EQ(Rows(s)[0], "a       b");
}

TEST(HeadlessViewer, KeysMoveThroughTheFile) {
  ScriptedViewer v;
  auto file = v.writeFile("big.txt", NumberedLines(1000));
  auto r = v.run({file.string()},
                 "dump\nkey PageDown\ndump\nkey End\ndump\nkey Down\ndump\nkey PageUp\ndump\n"
                 "key Ctrl+PageUp\ndump\nkey Ctrl+PageDown\ndump\nkey Home\ndump\nkey Shift+PageDown\ndump\n"
                 "key Right\nkey Right\ndump\nkey Ctrl+Left\ndump\nkey Left\ndump\n");
  auto states = r.of("state");
  ASSERT_EQ(states.size(), 12u) << r.process.out << r.process.err;
  const int rows = static_cast<int>(states[0]["view"]["visible_rows"].asInt());
  ASSERT_GT(rows, 1);
  const int last = 1000 - rows;
  auto top = [&](int i) { return states[static_cast<std::size_t>(i)]["view"]["top_line"].asInt(); };
  EXPECT_EQ(top(0), 0);
  EXPECT_EQ(top(1), rows);
  EXPECT_EQ(top(2), last);
  EXPECT_EQ(top(3), last);  // Down at the last full page changes nothing
  EXPECT_EQ(top(4), last - rows);
  EXPECT_EQ(top(5), 0);
  EXPECT_EQ(top(6), last);
  EXPECT_EQ(top(7), 0);
  EXPECT_EQ(top(8), 0);  // Shift+PageDown has no accelerator
  EXPECT_EQ(states[2]["view"]["rows"][static_cast<std::size_t>(rows - 1)].asString(), "line 999");
  EXPECT_EQ(states[9]["view"]["first_column"].asInt(), 2);
  EXPECT_EQ(Rows(states[9])[0], "ne 0");
  EXPECT_EQ(states[10]["view"]["first_column"].asInt(), 0);
  EXPECT_EQ(states[11]["view"]["first_column"].asInt(), 0);
  // The thumb follows the top line: L = 1000 - rows.
  EXPECT_EQ(states[2]["view"]["vscroll"]["pos"].asInt(), 30000);
  EXPECT_EQ(states[1]["view"]["vscroll"]["pos"].asInt(), static_cast<int>(rows * 30000.0 / last));
  EXPECT_TRUE(states[0]["view"]["vscroll"]["visible"].asBool());
}

TEST(HeadlessViewer, ScrollBarNotifications) {
  ScriptedViewer v;
  // 1000 lines and 10 rows: the worked examples of the thumb mapping.
  v.setSettings("[Alloc]\nMaxNumLines=5000\n");
  auto file = v.writeFile("big.txt", NumberedLines(1000));
  auto first = v.run({file.string()}, "dump\n");
  const auto& s0 = first.lastState();
  const int rows = static_cast<int>(s0["view"]["visible_rows"].asInt());
  ASSERT_GT(rows, 0);
  auto r = v.run({file.string()},
                 "scroll 5 15000\ndump\nscroll 4 15000\ndump\nscroll 1\ndump\nscroll 3\ndump\n"
                 "scroll 2\ndump\nscroll 0\ndump\nscroll 7\ndump\nscroll 6\ndump\nscroll 4 30000\ndump\n"
                 "scroll 8\ndump\n");
  auto st = r.of("state");
  ASSERT_EQ(st.size(), 10u);
  auto top = [&](int i) { return st[static_cast<std::size_t>(i)]["view"]["top_line"].asInt(); };
  EXPECT_EQ(top(0), 0);  // dragging changes nothing
  EXPECT_EQ(top(1), 500);
  EXPECT_EQ(top(2), 501);
  EXPECT_EQ(top(3), 501 + rows);
  EXPECT_EQ(top(4), 501);
  EXPECT_EQ(top(5), 500);
  EXPECT_EQ(top(6), 1000 - rows);
  EXPECT_EQ(top(7), 0);
  EXPECT_EQ(top(8), 1000 - rows);
  EXPECT_EQ(top(9), 1000 - rows);
  EXPECT_EQ(st[1]["view"]["vscroll"]["pos"].asInt(), static_cast<int>(500.0 / (1000 - rows) * 30000.0));
}

TEST(HeadlessViewer, EscapeNotifiesTheHostOnceAndEnds) {
  ScriptedViewer v;
  auto file = v.writeFile("a.txt", "x\n");
  auto r = v.run({file.string()}, "host Gantry\nkey Escape\ndump\n");
  auto host = r.of("host");
  ASSERT_EQ(host.size(), 1u) << r.process.out;
  EXPECT_EQ(Text(host[0]["title"]), "Gantry");
  EXPECT_EQ(host[0]["message"].asInt(), 0x0400);
  EXPECT_EQ(host[0]["wparam"].asInt(), 27);
  EXPECT_EQ(host[0]["lparam"].asInt(), 0xC0010001LL);
  EXPECT_TRUE(r.of("state").empty());  // the program ended before the next command
  EXPECT_EQ(r.exitEventCode(), 0);
  EXPECT_EQ(r.process.exitCode, 0);

  auto alone = v.run({file.string()}, "host Other\nkey Escape\n");
  EXPECT_TRUE(alone.of("host").empty());
  EXPECT_EQ(alone.process.exitCode, 0);
}

TEST(HeadlessViewer, CapacityMessages) {
  ScriptedViewer v;
  auto file = v.writeFile("five.txt", NumberedLines(5));
  struct Case {
    const char* settings;
    const char* box;  // null: none
    int lines;
    int exitCode;
  } cases[] = {
      {"[Alloc]\nMaxNumLines=5\n", "Max number of lines overflow !", 5, 0},
      {"[Alloc]\nMaxNumLines=3\n", "Max number of lines overflow !", 3, 0},
      {"[Alloc]\nMaxNumLines=0\n", "Max number of lines overflow !", 0, 0},
      {"[Alloc]\nMaxNumLines=many\n", "Max number of lines overflow !", 0, 0},
      {"[Alloc]\nMaxNumLines= +6\n", nullptr, 5, 0},
      {"[Alloc]\nMaxNumLines=-1\n", "Out of memory!", 0, 1},
  };
  for (const auto& c : cases) {
    v.setSettings(c.settings);
    auto r = v.run({file.string()}, "dump\n");
    auto boxes = r.of("messagebox");
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u) << c.settings << r.process.out;
      EXPECT_EQ(Text(boxes[0]["text"]), c.box);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.settings;
    }
    if (c.exitCode == 0) {
      EXPECT_EQ(r.lastState()["view"]["line_count"].asInt(), c.lines) << c.settings;
    }
    EXPECT_EQ(r.process.exitCode, c.exitCode) << c.settings << r.process.err;
  }
}

TEST(HeadlessViewer, FirstPassRunsOutOfTimeThenTicksIndexTheRest) {
  ScriptedViewer v;
  v.setSettings("[Alloc]\nMaxNumLines=1000000\n");
  constexpr int kLines = 200000;
  auto file = v.writeFile("slow.txt", NumberedLines(kLines));
  testsupport::ProcessOptions o;
  // Every reading of the clock costs 50 ms: the first pass runs out of time
  // long before the end of the file.
  o.env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", "50");
  auto r = v.run({file.string()}, "dump\ntick 200\ndump\ntick 100000000\ndump\n", o);
  auto st = r.of("state");
  ASSERT_EQ(st.size(), 3u) << r.process.out << r.process.err;
  const auto first = st[0]["view"]["line_count"].asInt();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, kLines);
  EXPECT_TRUE(st[0]["view"]["timer"].asBool());
  EXPECT_GT(st[1]["view"]["line_count"].asInt(), first);
  EXPECT_EQ(st[2]["view"]["line_count"].asInt(), kLines);
  // Reaching the end in a tick does not stop the timer.
  EXPECT_TRUE(st[2]["view"]["timer"].asBool());
  // Ticks never recompose: the rows stay as the first pass left them.
  EXPECT_EQ(Rows(st[2]), Rows(st[0]));
  EXPECT_TRUE(st[2]["view"]["vscroll"]["visible"].asBool());
}

TEST(HeadlessViewer, ResizeChangesTheRowCount) {
  ScriptedViewer v;
  auto file = v.writeFile("a.txt", NumberedLines(500));
  auto r = v.run({file.string()}, "dump\nresize 400 3000\ndump\nresize 400 1\ndump\n");
  auto st = r.of("state");
  ASSERT_EQ(st.size(), 3u);
  const auto small = st[0]["view"]["visible_rows"].asInt();
  const auto tall = st[1]["view"]["visible_rows"].asInt();
  EXPECT_GT(tall, small);
  EXPECT_GT(tall, 128);
  // Every visible row is composed and painted, however many the window holds.
  EXPECT_EQ(Rows(st[1]).size(), static_cast<std::size_t>(tall));
  EXPECT_EQ(st[1]["view"]["painted"].size(), static_cast<std::size_t>(tall));
  EXPECT_EQ(st[1]["frame"]["height"].asInt(), 3000);
  // A client height of 0 or less keeps the rows.
  EXPECT_EQ(st[2]["view"]["visible_rows"].asInt(), tall);
}

// Windows of more than 140 and 300 rows (of 14 pixels): PageDown skips no
// line and End shows the last line on the last row.
TEST(HeadlessViewer, TallWindowsShowEveryLine) {
  for (int wanted : {140, 300}) {
    SCOPED_TRACE(wanted);
    ScriptedViewer v;
    auto file = v.writeFile("a.txt", NumberedLines(1000));
    const std::string resize = "resize 400 " + std::to_string(wanted * 14 + 40) + "\n";
    auto r = v.run({file.string()}, resize + "dump\nkey PageDown\ndump\nkey End\ndump\n");
    auto st = r.of("state");
    ASSERT_EQ(st.size(), 3u);
    const int rows = static_cast<int>(st[0]["view"]["visible_rows"].asInt());
    ASSERT_GE(rows, wanted);
    for (int k = 0; k < 3; ++k) {
      const int top = k == 0 ? 0 : k == 1 ? rows : 1000 - rows;
      EXPECT_EQ(st[k]["view"]["top_line"].asInt(), top);
      auto shown = Rows(st[k]);
      ASSERT_EQ(shown.size(), static_cast<std::size_t>(rows));
      ASSERT_EQ(st[k]["view"]["painted"].size(), static_cast<std::size_t>(rows));
      for (int i = 0; i < rows; ++i) EXPECT_EQ(shown[i], "line " + std::to_string(top + i)) << k;
    }
  }
}

// Every line the scripting mode writes is JSON that strict parsers accept,
// lone surrogates included: a surrogate pair cut at a piece's end and lone
// ones in a UTF-16 file, bytes that are not UTF-8 in the title and in a
// command. The rows carry U+FFFD for each lone unit, and row_units the raw
// units of those rows.
TEST(HeadlessViewer, OutputIsStrictJsonWithLoneSurrogatesReplaced) {
  ScriptedViewer v;
  auto units = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  };
  // 2045 units and a pair: the pair is cut by the piece of 2046.
  const std::u16string text = std::u16string(2045, u'a') + u"\xD83D\xDE00\n" + u"x\xD83Dy\n" + u"\xDE00\n";
  auto file = v.writeFile("lone.txt", units(text));
  auto r = v.run({file.string(), "T\xFF\xFE"}, "dump\nfrob\xFF\xC3nicate\ndump\n");
  ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
  const std::string fffd = "\xEF\xBF\xBD";
  auto st = r.of("state");
  ASSERT_EQ(st.size(), 2u);
  auto rows = Rows(st[0]);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], std::string(2045, 'a') + fffd);
  EXPECT_EQ(rows[1], fffd);
  EXPECT_EQ(rows[2], "x" + fffd + "y");
  EXPECT_EQ(rows[3], fffd);
  EXPECT_EQ(Text(st[0]["frame"]["title"]), "T" + fffd + fffd);
  const Json& raw = st[0]["view"]["row_units"];
  ASSERT_EQ(raw.size(), 4u);
  const long long lone[] = {0xD83D, 0xDE00, 0xD83D, 0xDE00};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(raw.items()[i]["row"].asInt(), static_cast<long long>(i));
    const auto& u = raw.items()[i]["units"].items();
    ASSERT_FALSE(u.empty());
    EXPECT_EQ(i == 2 ? u[1].asInt() : u.back().asInt(), lone[i]) << i;
  }
  bool painted = false;
  for (const Json& run : st[0]["view"]["painted"].items()) painted = painted || Text(run["text"]) == "x" + fffd + "y";
  EXPECT_TRUE(painted);
  ASSERT_FALSE(r.of("error").empty());
  EXPECT_NE(Text(r.of("error")[0]["text"]).find(fffd + fffd), std::string::npos);

  // jq refuses a lone surrogate even as an escape; Python's parser is made
  // strict by encoding every string it read as UTF-8.
  testsupport::ProcessOptions input;
  input.input = r.process.out;
  auto jq = testsupport::RunProcess("/usr/bin/env", {"jq", "-c", "."}, input);
  EXPECT_EQ(jq.exitCode, 0) << jq.err;
  EXPECT_EQ(std::count(jq.out.begin(), jq.out.end(), '\n'), std::count(r.process.out.begin(), r.process.out.end(), '\n'));
  const char* strict =
      "import json, sys\n"
      "def walk(v):\n"
      "    if isinstance(v, str): v.encode('utf-8')\n"
      "    elif isinstance(v, list): [walk(x) for x in v]\n"
      "    elif isinstance(v, dict): [walk(k) or walk(x) for k, x in v.items()]\n"
      "n = 0\n"
      "for line in sys.stdin.buffer.read().decode('utf-8').splitlines():\n"
      "    walk(json.loads(line)); n += 1\n"
      "print(n)\n";
  auto py = testsupport::RunProcess("/usr/bin/env", {"python3", "-c", strict}, input);
  EXPECT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, std::to_string(std::count(r.process.out.begin(), r.process.out.end(), '\n')) + "\n");
}

TEST(HeadlessViewer, UnknownCommandsAreReported) {
  ScriptedViewer v;
  auto file = v.writeFile("a.txt", "x\n");
  auto r = v.run({file.string()}, "frobnicate\nkey NoSuchKey\ndump\n");
  EXPECT_GE(r.of("error").size(), 2u);
  EXPECT_EQ(r.of("state").size(), 1u);
  EXPECT_EQ(r.process.exitCode, 0);
}

}  // namespace

// The index reserves its whole capacity at the start, for the worst case,
// and touches memory only as lines come: a capacity beyond what the process
// may have fails at once with "Out of memory!", and a large one that fits
// costs a small file almost nothing. The address space is limited with the
// shell's ulimit; AddressSanitizer needs more address space than any such
// limit leaves, so the check is left to the ordinary build.
TEST(HeadlessViewer, TheCapacityIsReservedAtTheStart) {
#ifdef ORVELA_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "an address space limit and AddressSanitizer do not mix";
#else
  ScriptedViewer v;
  auto file = v.writeFile("five.txt", NumberedLines(5));
  struct Case {
    const char* capacity;
    bool fits;  // in 4 GB of address space
  } cases[] = {{"1000000000", false}, {"2000000000", false}, {"300000000", true}};
  for (const auto& c : cases) {
    v.setSettings(std::string("[Alloc]\nMaxNumLines=") + c.capacity + "\n");
    testsupport::ProcessOptions options;
    options.env = {{"ORVELA_UI", "headless"}};
    options.input = "dump\n";
    const auto r = testsupport::RunProcess(
        "/bin/sh", {"-c", "ulimit -v 4000000 && exec \"$0\" \"$1\"", v.executable().string(), file.string()},
        options);
    const bool told = r.out.find("\"Out of memory!\"") != std::string::npos;
    EXPECT_EQ(told, !c.fits) << c.capacity << r.out;
    EXPECT_EQ(r.exitCode, c.fits ? 0 : 1) << c.capacity << r.err;
    if (c.fits) {
      EXPECT_NE(r.out.find("\"line_count\":5"), std::string::npos) << r.out;
    }
  }
#endif
}
