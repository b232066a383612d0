/*
 * Checks the simulated desktop: stacking order, frame and view state, delivery of input to the
 * client, and the records kept of message boxes, messages to foreign windows and paints. Changes
 * made through updateFrame and updateView can be read back at once, while input and exposes wait
 * in a queue until waitEvents passes them to the client. Tests that compare the calls of a
 * FakeClient therefore create their frames hidden, so that no expose mixes with the events they
 * expect.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_window_system.h"
#include "tests/headless/fake_client.h"

namespace orvela::platform {
namespace {

FrameState Frame(std::u16string title, Rect outer, bool visible = true, bool topmost = false) {
  FrameState state;
  state.title = std::move(title);
  state.style = 0x00C00000;
  state.outer = outer;
  state.visible = visible;
  state.topmost = topmost;
  return state;
}

// Delivers what is queued, with no limit on the time a wait may give. After 1000 rounds it gives
// up without failing, so the checks that follow have to notice.
void Drain(HeadlessWindowSystem& ws) {
  for (int guard = 0; !ws.idle() && guard < 1000; ++guard) ws.waitEvents(-1);
}

TEST(HeadlessDesktop, KeepsFramesAndHostsInStackingOrderWithTopmostOnTop) {
  HeadlessWindowSystem ws;
  NativeHandle a = ws.createFrame(Frame(u"A", {0, 0, 10, 10}));
  NativeHandle b = ws.createFrame(Frame(u"B", {0, 0, 10, 10}, true, true));
  NativeHandle host = ws.createHostWindow(u"Gantry");
  // The list runs from top to bottom. The host is newer than b but stays below it, because b is
  // topmost.
  EXPECT_EQ(ws.stackingOrder(), (std::vector<NativeHandle>{b, host, a}));
  ws.updateFrame(a, Frame(u"A", {0, 0, 10, 10}, true, true));
  // A frame that becomes topmost goes above those that already are.
  EXPECT_EQ(ws.stackingOrder(), (std::vector<NativeHandle>{a, b, host}));
  ws.updateFrame(b, Frame(u"B", {0, 0, 10, 10}, true, false));
  // Losing topmost puts b at the head of the ordinary windows, above the host, so the order stays
  // the same.
  EXPECT_EQ(ws.stackingOrder(), (std::vector<NativeHandle>{a, b, host}));
  NativeHandle second = ws.createHostWindow(u"Other");
  // A new ordinary window goes directly below the last topmost one, here between a and b.
  EXPECT_EQ(ws.stackingOrder(), (std::vector<NativeHandle>{a, second, b, host}));
  // Host windows are not listed, and they cannot become the main frame: when a goes, b takes over
  // although a host is above it.
  EXPECT_EQ(ws.frames(), (std::vector<NativeHandle>{a, b}));
  EXPECT_EQ(ws.mainFrame(), a);
  ws.destroyFrame(a);
  EXPECT_EQ(ws.frame(a), nullptr);
  EXPECT_EQ(ws.mainFrame(), b);
  EXPECT_EQ(ws.stackingOrder(), (std::vector<NativeHandle>{second, b, host}));
}

TEST(HeadlessDesktop, UpdatesAreAppliedAsGiven) {
  HeadlessWindowSystem ws;
  NativeHandle f = ws.createFrame(Frame(u"Old", {0, 0, 10, 10}));
  FrameState next = Frame(u"New", {-5, 7, 300, 400});
  next.hasMenu = true;
  next.style = 0x00880000;
  EXPECT_EQ(ws.updateFrame(f, next), (Rect{-5, 7, 300, 400}));
  EXPECT_EQ(ws.frame(f)->title, u"New");
  EXPECT_EQ(ws.frame(f)->style, 0x00880000u);
  EXPECT_TRUE(ws.frame(f)->hasMenu);
  ViewState view{0x50200000, 0, 99, 42};
  ws.updateView(f, view);
  EXPECT_EQ(ws.view(f)->scrollPos, 42);
  // The outer size is 300 + 5 by 400 - 7, that is 305 by 393. Two come off each way, and 16 more
  // off the width while the view style has the bit 0x00200000, which the next update clears.
  EXPECT_EQ(ws.viewClientSize(f), (Size{305 - 2 - 16, 393 - 2}));
  view.style = 0x50000000;
  ws.updateView(f, view);
  EXPECT_EQ(ws.viewClientSize(f), (Size{305 - 2, 393 - 2}));
}

TEST(HeadlessDesktop, ShowingAFrameExposesItOnce) {
  HeadlessWindowSystem ws;
  testing::FakeClient client;
  ws.setClient(&client);
  NativeHandle hidden = ws.createFrame(Frame(u"F", {0, 0, 10, 10}, false));
  Drain(ws);
  EXPECT_TRUE(client.calls.empty());
  ws.updateFrame(hidden, Frame(u"F", {0, 0, 10, 10}, true));
  // The frame is already visible here, so the new title and size must not lead to a second expose.
  ws.updateFrame(hidden, Frame(u"F2", {0, 0, 20, 10}, true));
  Drain(ws);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"expose " + std::to_string(hidden)}));
}

TEST(HeadlessDesktop, InjectedInputReachesTheMainFrameOneEventPerWait) {
  HeadlessWindowSystem ws;
  testing::FakeClient client;
  ws.setClient(&client);
  NativeHandle f = ws.createFrame(Frame(u"F", {10, 20, 250, 340}, false));
  ws.injectKey(0x22, kModCtrl);
  ws.injectVScroll(kSbThumbTrack, 17);
  ws.injectResize(300, 200);
  ws.injectExpose();
  ws.injectCloseRequest();
  std::string h = std::to_string(f);
  // Keys and codes appear in decimal, so 0x22 is 34. The resize gives a width and height, and the
  // frame keeps its corner: 10 + 300 and 20 + 200 make 310 and 220.
  std::vector<std::string> expected = {"key " + h + " 34 2", "vscroll " + h + " 5 17",
                                       "configured " + h + " 10 20 310 220", "expose " + h, "close " + h};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(ws.waitEvents(0));
    // Exactly one more call per wait; Drain would hide two events delivered together. It is an
    // ASSERT because back() needs a vector that is not empty.
    ASSERT_EQ(client.calls.size(), i + 1);
    EXPECT_EQ(client.calls.back(), expected[i]);
  }
  EXPECT_TRUE(ws.idle());
  // The resize changes the stored frame state too, not only what the client is told.
  EXPECT_EQ(ws.frame(f)->outer, (Rect{10, 20, 310, 220}));
}

TEST(HeadlessDesktop, InputForAFrameThatIsGoneIsDropped) {
  HeadlessWindowSystem ws;
  testing::FakeClient client;
  ws.setClient(&client);
  NativeHandle f = ws.createFrame(Frame(u"F", {0, 0, 10, 10}, false));
  ws.injectKey(0x26);
  // The key is still queued when its frame goes. It must neither reach the client nor keep the
  // queue from becoming idle.
  ws.destroyFrame(f);
  Drain(ws);
  ws.injectKey(0x26);  // no frame at all
  Drain(ws);
  EXPECT_TRUE(client.calls.empty());
}

TEST(HeadlessDesktop, EndOfInputClosesTheMainFrameOnceThenStops) {
  HeadlessWindowSystem ws;
  testing::FakeClient client;
  ws.setClient(&client);
  NativeHandle f = ws.createFrame(Frame(u"F", {0, 0, 10, 10}, false));
  ws.injectKey(0x26);
  ws.endInput();
  EXPECT_TRUE(ws.waitEvents(-1));  // the key first
  EXPECT_TRUE(ws.waitEvents(-1));  // then the close request
  // False tells the caller's loop to stop. It stays false, and the close request is not repeated.
  EXPECT_FALSE(ws.waitEvents(-1));
  EXPECT_FALSE(ws.waitEvents(-1));
  std::string h = std::to_string(f);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"key " + h + " 38 0", "close " + h}));

  // Without a frame there is nothing to close, so the first wait already returns false. The shared
  // client was checked before this point.
  HeadlessWindowSystem empty;
  empty.setClient(&client);
  empty.endInput();
  EXPECT_FALSE(empty.waitEvents(-1));
}

TEST(HeadlessDesktop, MessageBoxesAreRecordedAndAnsweredAtOnce) {
  HeadlessWindowSystem ws;
  std::uint64_t first = ws.openMessageBox(0, u"Folium", u"File not found !", 0);
  std::uint64_t second = ws.openMessageBox(7, u"Folium", u"Out of memory!", 0x30);
  EXPECT_NE(first, second);
  // No box stays open, so code that waits for an answer goes on without any input.
  EXPECT_FALSE(ws.messageBoxOpen(first));
  EXPECT_FALSE(ws.messageBoxOpen(second));
  ASSERT_EQ(ws.messageBoxes().size(), 2u);
  EXPECT_EQ(ws.messageBoxes()[1].owner, 7u);
  EXPECT_EQ(ws.messageBoxes()[1].text, u"Out of memory!");
  EXPECT_EQ(ws.messageBoxes()[1].type, 0x30u);
  // The log gives the type in decimal, 0x30 as 48, and leaves out the owner, which only
  // messageBoxes() keeps.
  EXPECT_EQ(ws.eventLog(),
            (std::vector<std::string>{
                "{\"event\":\"messagebox\",\"caption\":\"Folium\",\"text\":\"File not found !\",\"type\":0}",
                "{\"event\":\"messagebox\",\"caption\":\"Folium\",\"text\":\"Out of memory!\",\"type\":48}"}));
}

TEST(HeadlessDesktop, HostWindowsAreFoundByExactTitleAndRecordTheirMessages) {
  HeadlessWindowSystem ws;
  NativeHandle frame = ws.createFrame(Frame(u"Gantry", {0, 0, 10, 10}));
  EXPECT_EQ(ws.findForeignWindow(u"Gantry"), 0u);  // the program's own frame is not foreign
  NativeHandle older = ws.createHostWindow(u"Gantry");
  NativeHandle newer = ws.createHostWindow(u"Gantry");
  // Of two windows with the same title the newer one, higher in the stacking order, is found.
  EXPECT_EQ(ws.findForeignWindow(u"Gantry"), newer);
  EXPECT_EQ(ws.findForeignWindow(u"gantry"), 0u);
  EXPECT_EQ(ws.findForeignWindow(u"Gantry "), 0u);
  EXPECT_EQ(ws.findForeignWindow(u"Gant"), 0u);
  EXPECT_TRUE(ws.sendForeignMessage(older, 0x0400, 27, 0xC0010001));
  // Only host windows take messages. The frame and the unknown handle are refused and leave no
  // record, so four sends make two entries.
  EXPECT_FALSE(ws.sendForeignMessage(frame, 0x0400, 27, 0));
  EXPECT_FALSE(ws.sendForeignMessage(9999, 0x0400, 27, 0));
  EXPECT_TRUE(ws.sendForeignMessage(newer, 0x0010, 0, -1));
  ASSERT_EQ(ws.hostMessages().size(), 2u);
  EXPECT_EQ(ws.hostMessages()[0].window, older);
  EXPECT_EQ(ws.hostMessages()[0].message, 0x0400u);
  EXPECT_EQ(ws.hostMessages()[0].wparam, 27u);
  // The value must keep its width and sign: 0xC0010001 is logged as the positive 3221291009, while
  // -1 stays negative.
  EXPECT_EQ(ws.hostMessages()[0].lparam, 0xC0010001);
  EXPECT_EQ(ws.eventLog(),
            (std::vector<std::string>{
                "{\"event\":\"host\",\"title\":\"Gantry\",\"message\":1024,\"wparam\":27,\"lparam\":3221291009}",
                "{\"event\":\"host\",\"title\":\"Gantry\",\"message\":16,\"wparam\":0,\"lparam\":-1}"}));
}

TEST(HeadlessDesktop, RecordsTheLastPaintPerFrame) {
  HeadlessWindowSystem ws;
  NativeHandle f = ws.createFrame(Frame(u"F", {0, 0, 10, 10}));
  NativeHandle g = ws.createFrame(Frame(u"G", {0, 0, 10, 10}));
  EXPECT_EQ(ws.lastPaint(f), nullptr);
  ViewPaint paint;
  paint.runs.push_back({0, 0, u"first", {0, 0, 10, 10}, 0});
  ws.paintView(f, paint);
  // The same paint with other text shows that the second call replaces the first, while the count
  // goes on to 2.
  paint.runs[0].text = u"second";
  ws.paintView(f, paint);
  ASSERT_NE(ws.lastPaint(f), nullptr);
  EXPECT_EQ(ws.lastPaint(f)->runs.at(0).text, u"second");
  EXPECT_EQ(ws.paintCount(f), 2);
  EXPECT_EQ(ws.paintCount(g), 0);
  EXPECT_EQ(ws.lastPaint(g), nullptr);
}

}  // namespace
}  // namespace orvela::platform
