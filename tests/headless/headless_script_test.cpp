/*
 * Drives the headless window system by script and checks both of its outputs: the calls a client
 * receives and the JSON events written to the stream or kept in the event log. A script line is
 * read inside waitEvents, turned into a client callback or a direct effect, and the client answers
 * by painting, messaging a host or destroying its frame. The state tests check the layout of the
 * dumped JSON without a script. Time is the system's own clock, which the tests read with
 * peekTickCount, so no test depends on real waiting.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/headless/headless_window_system.h"
#include "tests/headless/fake_client.h"

namespace orvela::platform {
namespace {

// getline drops the newline, so output that ends in one gives no empty last entry and the counts
// below are counts of events.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The outer rectangle is 240 by 320 and the caption style leaves a client area of 238 by 298; the
// expected JSON below rests on these numbers.
FrameState NotesFrame() {
  FrameState state;
  state.title = u"My \"notes\"";
  state.style = 0x00C00000;
  state.outer = {10, 20, 250, 340};
  state.visible = true;
  state.topmost = true;
  return state;
}

// The second run holds a tab and a non-ASCII letter, so the dump has to show both an escape and
// UTF-8 output.
void PaintTwoRuns(HeadlessWindowSystem& ws, NativeHandle frame) {
  ViewPaint paint;
  paint.runs.push_back({0, 0, u"line one", {0, 0, 222, 298}, 0});
  paint.runs.push_back({0, 11, u"tab\there \u00e9", {0, 0, 222, 298}, 0});
  ws.paintView(frame, paint);
}

TEST(HeadlessState, EventLayout) {
  HeadlessWindowSystem ws;
  NativeHandle f = ws.createFrame(NotesFrame());
  // The bit 0x00200000 in the view's style gives it a vertical scroll bar, which takes 16 from the
  // client width: 238 - 16 = 222. The test after this one leaves the bit out and keeps all 238.
  ws.updateView(f, {0x50200000, 0, 99, 5});
  PaintTwoRuns(ws, f);
  EXPECT_EQ(ws.stateJson(f),
            "{\"event\":\"state\","
            "\"frame\":{\"title\":\"My \\\"notes\\\"\",\"style\":\"0x00C00000\",\"x\":10,\"y\":20,"
            "\"width\":240,\"height\":320,\"topmost\":true,\"menu\":false,\"visible\":true},"
            "\"view\":{\"width\":222,\"height\":298,\"style\":\"0x50200000\","
            "\"vscroll\":{\"visible\":true,\"min\":0,\"max\":99,\"pos\":5},"
            "\"painted\":[{\"x\":0,\"y\":0,\"text\":\"line one\"},"
            "{\"x\":0,\"y\":11,\"text\":\"tab\\there \xc3\xa9\"}]}}");
}

TEST(HeadlessState, TheProgramsReportMembersGoIntoTheView) {
  HeadlessWindowSystem ws;
  FrameState state = NotesFrame();
  state.style = 0x00880000;
  state.topmost = false;
  state.hasMenu = true;
  state.visible = false;
  NativeHandle f = ws.createFrame(state);
  ws.updateView(f, {0x50000000, 0, 0, 0});
  // The report returns bare members without braces or outer commas; they are spliced into the view
  // object between its style and vscroll.
  struct CountingReport : RunReport {
    int calls = 0;
    std::string viewMembers() override {
      ++calls;
      return "\"top_line\":3,\"rows\":[\"a\"]";
    }
  } report;
  ws.setRunReport(&report);
  int& calls = report.calls;
  EXPECT_EQ(ws.stateJson(f),
            "{\"event\":\"state\","
            "\"frame\":{\"title\":\"My \\\"notes\\\"\",\"style\":\"0x00880000\",\"x\":10,\"y\":20,"
            "\"width\":240,\"height\":320,\"topmost\":false,\"menu\":true,\"visible\":false},"
            "\"view\":{\"width\":238,\"height\":318,\"style\":\"0x50000000\",\"top_line\":3,\"rows\":[\"a\"],"
            "\"vscroll\":{\"visible\":false,\"min\":0,\"max\":0,\"pos\":0},\"painted\":[]}}");
  // The report is asked once for each state, so a report with side effects or a high cost is not
  // run twice.
  EXPECT_EQ(calls, 1);
}

// Plays a small framework: shows one frame; Escape sends the host a message,
// a close request destroys the frame when closeDestroys is set.
class ScriptClient : public testing::FakeClient {
 public:
  // The client is set before the frame is created, so no event of the frame can come while there
  // is nobody to take it.
  explicit ScriptClient(HeadlessWindowSystem& ws, bool closeDestroys) : ws_(ws), closeDestroys_(closeDestroys) {
    ws.setClient(this);
    frame = ws.createFrame(NotesFrame());
  }
  // The base class records the call first. The host is looked up at each Escape, and a handle of
  // 0, when no such window is known, sends nothing. Painting comes last and for every key, which
  // is what gives a later dump its text.
  void onKey(NativeHandle f, unsigned vk, unsigned modifiers) override {
    FakeClient::onKey(f, vk, modifiers);
    if (vk == 0x1B) {
      NativeHandle host = ws_.findForeignWindow(u"Gantry");
      if (host) ws_.sendForeignMessage(host, 0x0400, 27, 0xC0010001);
    }
    PaintTwoRuns(ws_, f);
  }
  // With closeDestroys_ false the frame outlives the request, which lets a test see whether the
  // end of the script asks again.
  void onCloseRequest(NativeHandle f) override {
    FakeClient::onCloseRequest(f);
    if (closeDestroys_) ws_.destroyFrame(f);
  }
  // Runs the loop as the framework does, to the end of the script.
  int run() {
    // The limit of 1000 turns a loop that would not end into a failed expectation instead of a
    // hanging test.
    int waits = 0;
    while (ws_.waitEvents(-1) && waits < 1000) ++waits;
    return waits;
  }

  NativeHandle frame = 0;

 private:
  HeadlessWindowSystem& ws_;
  bool closeDestroys_;
};

TEST(HeadlessScript, RunsEveryCommandAndPrintsItsEvents) {
  // The script mixes in a carriage return, a blank line and an unknown command: the first two
  // leave no trace and the third prints an error, and the lines after them still run.
  std::istringstream script(
      "host Gantry\n"
      "key Escape\r\n"
      "\n"
      "bogus 1\n"
      "key Shift+Alt+Up\n"
      "scroll 4 17\n"
      "scroll 1\n"
      "resize 300 200\n"
      "tick 250\n"
      "dump\n"
      "close\n");
  std::ostringstream out;
  HeadlessWindowSystem ws(script, out);
  ws.setReadCost(0);
  ASSERT_TRUE(ws.scripting());
  ScriptClient client(ws, false);
  client.run();
  ws.runEnded(0);
  ws.runEnded(5);  // only the first is written

  std::string h = std::to_string(client.frame);
  // Modifiers add up as bits, so Shift+Alt is 1 + 4 = 5. A scroll without a position passes 0. The
  // resize keeps the corner at 10, 20, so 300 by 200 ends at 310, 220.
  EXPECT_EQ(client.calls, (std::vector<std::string>{"expose " + h, "key " + h + " 27 0", "key " + h + " 38 5",
                                                    "vscroll " + h + " 4 17", "vscroll " + h + " 1 0",
                                                    "configured " + h + " 10 20 310 220", "close " + h,
                                                    "close " + h}));  // the frame stayed: closed again at the end
  EXPECT_EQ(ws.peekTickCount() - HeadlessWindowSystem::kStartTick, 250u);
  std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 4u) << out.str();
  // The message's numbers are printed in decimal and unsigned: 0x0400 is 1024 and 0xC0010001 is
  // 3221291009, not a negative value.
  EXPECT_EQ(lines[0], "{\"event\":\"host\",\"title\":\"Gantry\",\"message\":1024,\"wparam\":27,\"lparam\":3221291009}");
  EXPECT_EQ(lines[1], "{\"event\":\"error\",\"text\":\"unknown command \\\"bogus\\\"\"}");
  // Finding the text at position 0 with rfind means the line starts with it. The size is the one
  // set by the resize, since the dump comes later in the script.
  EXPECT_EQ(lines[2].rfind("{\"event\":\"state\",\"frame\":{\"title\":\"My \\\"notes\\\"\",\"style\":\"0x00C00000\","
                           "\"x\":10,\"y\":20,\"width\":300,\"height\":200,",
                           0),
            0u)
      << lines[2];
  EXPECT_NE(lines[2].find("\"painted\":[{\"x\":0,\"y\":0,\"text\":\"line one\"}"), std::string::npos);
  EXPECT_EQ(lines[3], "{\"event\":\"exit\",\"code\":0}");
}

TEST(HeadlessScript, EndOfInputClosesOnceAndEndsTheLoop) {
  std::istringstream script("key Down\n");
  std::ostringstream out;
  HeadlessWindowSystem ws(script, out);
  ScriptClient client(ws, true);
  client.run();
  std::string h = std::to_string(client.frame);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"expose " + h, "key " + h + " 40 0", "close " + h}));
  // Once the loop has ended, another wait returns false again instead of blocking or asking for a
  // second close.
  EXPECT_FALSE(ws.waitEvents(-1));
  EXPECT_EQ(out.str(), "");
}

// The end of input asks for a close only while a frame is left. Commands that need a frame report
// its absence, and the script goes on to the next line.
TEST(HeadlessScript, AnExplicitCloseThatEndsTheFrameIsNotRepeated) {
  std::istringstream script("close\nkey Up\ndump\n");
  std::ostringstream out;
  HeadlessWindowSystem ws(script, out);
  ScriptClient client(ws, true);
  client.run();
  std::string h = std::to_string(client.frame);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"expose " + h, "close " + h}));
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{"{\"event\":\"error\",\"text\":\"key: there is no frame\"}",
                                                         "{\"event\":\"error\",\"text\":\"dump: there is no frame\"}"}));
}

TEST(HeadlessScript, ATickStepsThroughTheTimeoutsTheLoopGives) {
  std::istringstream script("tick 450\nkey Up\n");
  std::ostringstream out;
  HeadlessWindowSystem ws(script, out);
  ws.setReadCost(0);
  testing::FakeClient client;
  ws.setClient(&client);
  NativeHandle f = ws.createFrame(NotesFrame());
  std::vector<std::uint32_t> clockAfterWait;
  // Each wait may move the clock by at most its timeout of 200, so 450 is passed as 200, 200 and
  // 50. That gives a framework's timers their turn inside one long tick.
  while (ws.waitEvents(200) && clockAfterWait.size() < 100)
    clockAfterWait.push_back(ws.peekTickCount() - HeadlessWindowSystem::kStartTick);
  // Expose, the line "tick 450" read and a first step, two more steps, "key Up", the close.
  EXPECT_EQ(clockAfterWait, (std::vector<std::uint32_t>{0, 200, 400, 450, 450, 450}));
  EXPECT_EQ(client.calls, (std::vector<std::string>{"expose " + std::to_string(f), "key " + std::to_string(f) + " 38 0",
                                                    "close " + std::to_string(f)}));
}

// A line given directly is checked at once: the dump fails although a frame exists before the loop
// runs. The key and the tick are left for waitEvents, hence the loop until idle. With no output
// stream the events are read from the log.
TEST(HeadlessScript, RunScriptLineWorksWithoutAScript) {
  HeadlessWindowSystem ws;
  testing::FakeClient client;
  ws.setClient(&client);
  ws.runScriptLine("dump");
  ws.runScriptLine("key NoSuchKey");
  ws.runScriptLine("host Gantry");
  NativeHandle f = ws.createFrame(NotesFrame());
  ws.runScriptLine("key Ctrl+Right");
  ws.runScriptLine("tick 10");
  while (!ws.idle()) ws.waitEvents(-1);
  EXPECT_NE(ws.findForeignWindow(u"Gantry"), 0u);
  EXPECT_EQ(client.calls.back(), "key " + std::to_string(f) + " 39 2");
  ASSERT_EQ(ws.eventLog().size(), 2u);
  EXPECT_EQ(ws.eventLog()[0], "{\"event\":\"error\",\"text\":\"dump: there is no frame\"}");
  EXPECT_EQ(ws.eventLog()[1], "{\"event\":\"error\",\"text\":\"key: unknown key name \\\"NoSuchKey\\\"\"}");
}

TEST(HeadlessScript, TheEndOfARunIsReportedWithoutAScriptToo) {
  HeadlessWindowSystem ws;
  ws.runEnded(1);
  EXPECT_EQ(ws.eventLog(), (std::vector<std::string>{"{\"event\":\"exit\",\"code\":1}"}));
}

}  // namespace
}  // namespace orvela::platform
