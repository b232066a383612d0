// The X11 backend driven through the window-system interface on a real
// (virtual) display, and checked from outside with the X utilities. Runs bare
// and under openbox (see with_display.sh).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <map>

#include "platform/x11/foreign_windows.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_window_system.h"
#include "tests/x11/display_test_support.h"

namespace orvela::platform::test {
namespace {

// The two styles differ only in bit 0x00400000, and the tests pair them to switch the manager's
// decorations on and off.
constexpr std::uint32_t kTitleBarStyle = 0x00C80000;  // title bar and system menu
// A frame with this style gets no decorations from the manager and draws its own border, one pixel
// wide on each side, inside its window.
constexpr std::uint32_t kThinBorderStyle = 0x00880000;

// One backend for all tests, as one program has one connection: Xft keeps
// state per display that a second connection in the same process can trip on.
WindowSystem* SharedBackend(std::string& error) {
  // The initialiser runs on the first call only, so only that call can fill error. If creation
  // fails, later calls return null and leave error as it was.
  static std::unique_ptr<WindowSystem> ws = CreateX11WindowSystem(error);
  return ws.get();
}

// Fixture for the display tests. The backend outlives each test, so a test must leave no frame and
// no client pointer behind in it; TearDown sees to both through states and setClient.
class X11Display : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ws = SharedBackend(error);
    ASSERT_TRUE(ws) << error;
    ws->setClient(&client);
    // Decides what a test may expect: frame extents are non-zero only where a manager decorates,
    // and some tests make no sense without one.
    managed = WindowManagerRunning();
  }

  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so ws can still be null here.
    if (!ws) return;
    for (const auto& [frame, state] : states) ws->destroyFrame(frame);
    // The predicate never holds, so this pumps for the whole time given. What the destruction
    // sends back is handled while client is still attached, and does not spill into the next test.
    PumpUntil(*ws, [] { return false; }, 100);
    // client is a member of this fixture and dies with it, while the backend lives on.
    ws->setClient(nullptr);
  }

  // Creates a hidden frame with a placeholder title and rectangle, then changes title, style,
  // position, stacking and visibility in one updateFrame, so each test that uses it also exercises
  // that change. Returns once the window is viewable and settled.
  NativeHandle showFrame(std::uint32_t style, const Rect& outer, bool topmost = false,
                         std::u16string title = u"Build log") {
    FrameState hidden;
    // The placeholder must be replaced by another title: the message box tests search the display
    // for a window named "Folium" and must not find the frame.
    hidden.title = u"Folium";
    hidden.outer = {0, 0, 200, 100};
    const NativeHandle frame = ws->createFrame(hidden);
    FrameState state = hidden;
    state.title = std::move(title);
    state.style = style;
    state.outer = outer;
    state.topmost = topmost;
    state.visible = true;
    ws->updateFrame(frame, state);
    // Registers the frame for TearDown. A test that destroys its frame itself must erase this
    // entry too.
    states[frame] = state;
    // Under a manager, being viewable is not enough: the extents must have been published, since
    // tests index their four values. EXPECT is used because a fatal assertion cannot return from a
    // function with a result.
    EXPECT_TRUE(PumpUntil(*ws, [&] {
      auto info = Info(frame);
      return info && info->viewable && (!managed || FrameExtentsOf(frame) != std::vector<int>{});
    }));
    // Let the manager finish placing it.
    PumpUntil(*ws, [] { return false; }, 300);
    return frame;
  }

  // Gives the frame the keyboard focus, so that keys xdotool sends afterwards arrive there. The
  // pump lets the backend handle the focus change before the caller clears the recorded events.
  void focus(NativeHandle frame) {
    Shell("xdotool windowfocus --sync " + Hex(frame) + " 2>/dev/null");
    PumpUntil(*ws, [] { return false; }, 100);
  }

  // The codes of the vertical scroll events, in order of arrival, since client.events was last
  // cleared.
  std::vector<int> scrollCodes() const {
    std::vector<int> codes;
    for (const auto& e : client.of(Recorded::kVScroll)) codes.push_back(e.code);
    return codes;
  }

  Recorder client;
  // Not owned: it belongs to the static pointer in SharedBackend.
  WindowSystem* ws = nullptr;
  bool managed = false;
  // The frames still to be destroyed, each with the state showFrame gave it. Later updateFrame
  // calls in a test are not recorded here.
  std::map<NativeHandle, FrameState> states;
};

TEST_F(X11Display, FrameCarriesTitleClassProtocolsDecorationsAndStacking) {
  const NativeHandle frame = showFrame(kTitleBarStyle, {120, 90, 520, 390}, true);
  const std::string props = Props(frame);
  EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Build log\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_NAME(STRING) = \"Build log\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"orvela\", \"Orvela\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_DELETE_WINDOW"), std::string::npos);
  EXPECT_NE(props.find("_NET_WM_PING"), std::string::npos);
  // The first number is the flag saying that the decorations field counts, and the third is that
  // field: 1 asks for all decorations, 0 for none.
  EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x1, 0x0, 0x0"),
            std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
  // A position marked as given by the user is one that managers normally honour instead of placing
  // the window themselves.
  EXPECT_NE(props.find("user specified location"), std::string::npos) << props;
  // With this gravity the requested position means the top left corner of the decorated frame, not
  // of the client window; OuterRectangleIncludesTheManagersFrame depends on that.
  EXPECT_NE(props.find("window gravity: NorthWest"), std::string::npos) << props;

  // Without the title bar style: no decorations at all, and not on top.
  FrameState plain = states[frame];
  plain.style = kThinBorderStyle;
  plain.topmost = false;
  ws->updateFrame(frame, plain);
  // Polled, because removing the topmost state takes a round trip through the manager when one is
  // running.
  EXPECT_TRUE(PumpUntil(*ws, [&] {
    const std::string p = Props(frame);
    return p.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0") != std::string::npos &&
           p.find("_NET_WM_STATE_ABOVE") == std::string::npos;
  })) << Props(frame);
}

TEST_F(X11Display, OuterRectangleIncludesTheManagersFrame) {
  for (std::uint32_t style : {kTitleBarStyle, kThinBorderStyle}) {
    const Rect outer{150, 120, 550, 370};
    const NativeHandle frame = showFrame(style, outer);
    const auto e = FrameExtentsOf(frame);  // left, right, top, bottom
    auto info = Info(frame);
    ASSERT_TRUE(info);
    if (!managed) {
      EXPECT_EQ(e, (std::vector<int>{0, 0, 0, 0}));
    } else if (style == kTitleBarStyle) {
      EXPECT_GT(e[2], 0) << "a title bar has height";
    }
    // The window is smaller than the outer rectangle by the extents. For example, extents of 1, 1,
    // 20 and 5 put it at (151, 140) with 398 by 225 pixels: 151 - 1 = 150, 140 - 20 = 120, 398 + 2
    // = 400 and 225 + 25 = 250.
    EXPECT_EQ(info->x - e[0], outer.left);
    EXPECT_EQ(info->y - e[2], outer.top);
    EXPECT_EQ(info->width + e[0] + e[1], outer.width());
    EXPECT_EQ(info->height + e[2] + e[3], outer.height());
    // The client area the framework lays its view into: our own border is inside the window.
    const int border = style == kThinBorderStyle ? 2 : 0;
    EXPECT_EQ(ws->frameClientSize(frame, outer, style),
              (Size{info->width - border, info->height - border}));
    // Destroyed here so that the second style starts without the first frame on the screen, and
    // erased so that TearDown does not destroy it again.
    ws->destroyFrame(frame);
    states.erase(frame);
  }
}

TEST_F(X11Display, MovesByOthersAreReportedAsOuterRectangles) {
  const Rect outer{100, 100, 500, 350};
  const NativeHandle frame = showFrame(kTitleBarStyle, outer);
  client.events.clear();
  // xdotool sets the size of the client window, without decorations. The report must add them:
  // with extents of 1, 1, 20 and 5, 300 by 200 is reported as 302 by 225.
  Shell("xdotool windowsize " + Hex(frame) + " 300 200");
  // Configure events that still carry the old width of 400 are passed over; the wait ends at a
  // report of the new size.
  ASSERT_TRUE(PumpUntil(*ws, [&] {
    auto c = client.of(Recorded::kConfigured);
    return !c.empty() && c.back().outer.width() != outer.width();
  }));
  const auto e = FrameExtentsOf(frame);
  const Rect reported = client.of(Recorded::kConfigured).back().outer;
  EXPECT_EQ(reported.width(), 300 + e[0] + e[1]);
  EXPECT_EQ(reported.height(), 200 + e[2] + e[3]);
  EXPECT_FALSE(client.of(Recorded::kExposed).empty()) << "a resized window needs painting";
}

TEST_F(X11Display, CourierNewMatchesThroughFontconfigWithTheMetricRule) {
  FontSpec wanted;
  wanted.face = u"Courier New";
  wanted.height = -12;
  wanted.weight = 500;
  const FontHandle font = ws->createFont(wanted);
  ASSERT_NE(font, 0u);
  // Asking fontconfig for the expected family keeps the test independent of the installed fonts.
  // The format prints no newline, so the output can be compared as it is.
  const std::string expected = Shell("fc-match -f '%{family[0]}' 'Courier New'");
  // fontFamily is called on the concrete X11 class, as this test needs the name of the face that
  // was really chosen.
  auto* x11 = dynamic_cast<x11::X11WindowSystem*>(ws);
  ASSERT_TRUE(x11);
  EXPECT_EQ(x11->fontFamily(font), expected);
  const TextMetrics m = ws->textMetrics(font);
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_GE(m.externalLeading, 0);
  EXPECT_GT(m.height, 10);
  EXPECT_LT(m.height, 20);
  const Size one = ws->textExtent(font, u"M");
  // Ten times the width of one glyph, exactly: rounding or kerning inside a run would make text
  // drift from the positions computed from one character.
  EXPECT_EQ(ws->textExtent(font, u"MMMMMMMMMM").cx, 10 * one.cx) << "glyph advances add up";
  EXPECT_EQ(ws->textExtent(font, u"iiiiiiiiii").cx, 10 * one.cx) << "a fixed-pitch face";
  EXPECT_EQ(one.cy, m.height);
  EXPECT_EQ(ws->textExtent(font, u"").cx, 0);

  wanted.height = 0;  // the default height
  const FontHandle standard = ws->createFont(wanted);
  wanted.height = -24;
  const FontHandle big = ws->createFont(wanted);
  EXPECT_EQ(ws->textMetrics(standard).height, m.height);
  EXPECT_GT(ws->textMetrics(big).height, m.height + 8);
  // The fresh device context's font exists without CreateFont.
  EXPECT_GT(ws->textMetrics(0).height, 0);
  ws->destroyFont(big);
  ws->destroyFont(standard);
  ws->destroyFont(font);
}

TEST_F(X11Display, CharactersTheFaceLacksComeFromAnotherFace) {
  // Liberation Mono has no snowman (U+2603) but DejaVu has; no face has U+E000.
  if (!Shell("fc-list 'Liberation Mono:charset=2603' family").empty() ||
      Shell("fc-list ':charset=2603' family").empty() || !Shell("fc-list ':charset=e000' family").empty())
    GTEST_SKIP() << "the installed fonts do not make the case";
  // This style has a one-pixel border, so view coordinate (0, 0) lands on window pixel (1, 1). The
  // offsets of 1 in the image checks below come from that.
  const NativeHandle frame = showFrame(kThinBorderStyle, {100, 100, 300, 200});
  FontSpec wanted;
  wanted.face = u"Liberation Mono";
  wanted.height = -24;
  const FontHandle font = ws->createFont(wanted);
  const TextMetrics m = ws->textMetrics(font);
  // The distance from one text row to the next, which puts the second run directly below the
  // first.
  const int h = m.height + m.externalLeading;
  ViewPaint paint;
  paint.runs.push_back({0, 0, u"\u2603", {0, 0, 100, h}, font});
  paint.runs.push_back({0, h, u"\uE000", {0, h, 100, 2 * h}, font});
  ws->paintView(frame, paint);
  GrayImage shot;
  ASSERT_TRUE(PumpUntil(*ws, [&] {
    shot = Screenshot(frame);
    return shot.width > 0 && !InkRows(shot, {1, 1, 40, 1 + h}).empty() &&
           !InkRows(shot, {1, 1 + h, 40, 1 + 2 * h}).empty();
  }));
  // The snowman is drawn from the other face, not as the face's missing-glyph box.
  int differing = 0;
  // Compares the two rows pixel by pixel, counting a value below 128 as ink: (1, 1) against (1, 1
  // + h), and so on. The row for U+E000 shows what a missing glyph looks like, so a snowman drawn
  // the same way would leave almost no differences.
  for (int y = 0; y < h; ++y)
    for (int x = 1; x < 40; ++x) differing += (shot.at(x, 1 + y) < 128) != (shot.at(x, 1 + h + y) < 128);
  EXPECT_GT(differing, 20);
  ws->destroyFont(font);
}

TEST_F(X11Display, PaintDrawsBlackRunsOnWhiteClippedInsideTheOwnBorder) {
  const NativeHandle frame = showFrame(kThinBorderStyle, {100, 100, 500, 350});
  FontSpec wanted;
  wanted.face = u"Courier New";
  wanted.height = -12;
  const FontHandle font = ws->createFont(wanted);
  const TextMetrics m = ws->textMetrics(font);
  const int h = m.height + m.externalLeading;
  ViewPaint paint;
  const Size s = ws->textExtent(font, u"Hello, world");
  paint.runs.push_back({0, 0, u"Hello, world", {0, 0, s.cx, s.cy}, font});
  paint.runs.push_back({0, 2 * h, u"Third row", {0, 2 * h, 200, 3 * h}, font});
  // The clip rectangle has its right edge at 0 and so no width. None of this text may appear,
  // which the last InkRows check on this image confirms.
  paint.runs.push_back({0, 4 * h, u"Clipped away", {0, 4 * h, 0, 5 * h}, font});
  ws->paintView(frame, paint);
  GrayImage shot;
  // Painting reaches the screen with a delay, so the screenshot is repeated until the first row
  // shows ink. The streamed message is evaluated only on failure, so the picture is saved only
  // then.
  ASSERT_TRUE(PumpUntil(*ws, [&] {
    shot = Screenshot(frame);
    return shot.width > 0 && !InkRows(shot, {1, 1, 300, 1 + h}).empty();
  })) << (Shell("xwd -silent -id " + Hex(frame) + " | convert-im6.q16 xwd:- /tmp/orvela-paint-failure.png"), "see /tmp/orvela-paint-failure.png");
  // Leaves out the border, whose black pixels would otherwise count as ink in the checks for empty
  // rows.
  const Rect inside{1, 1, shot.width - 1, shot.height - 1};
  EXPECT_EQ(shot.at(0, 0), 0) << "the thin border";
  EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), 0);
  EXPECT_EQ(shot.at(shot.width / 2, shot.height - 5), 255) << "the window colour";
  EXPECT_FALSE(InkRows(shot, {1, 1 + 2 * h, 300, 1 + 3 * h}).empty());
  EXPECT_TRUE(InkRows(shot, {1, 1 + h, inside.right, 1 + 2 * h}).empty());
  EXPECT_TRUE(InkRows(shot, {1, 1 + 3 * h, inside.right, inside.bottom}).empty());

  // Covered and uncovered again, the window shows the same without a new paint.
  client.events.clear();
  // No paintView follows, so the text can come back only from what the backend kept of the last
  // paint.
  Shell("xdotool windowunmap --sync " + Hex(frame) + "; xdotool windowmap --sync " + Hex(frame));
  ASSERT_TRUE(PumpUntil(*ws, [&] {
    GrayImage again = Screenshot(frame);
    return again.width > 0 && !InkRows(again, {1, 1, 300, 1 + h}).empty();
  }));
  ws->destroyFont(font);
}

TEST_F(X11Display, KeysBecomeVirtualKeysWithModifiers) {
  const NativeHandle frame = showFrame(kTitleBarStyle, {100, 100, 500, 350});
  focus(frame);
  client.events.clear();
  Shell("xdotool key --delay 20 Next End ctrl+Prior Right Escape shift+Down a F5 KP_Enter alt+Home");
  // In the order of the keys sent. A virtual key names the key and not the character, so a plain
  // "a" gives 'A' without a modifier, and the keypad's Enter gives the same 0x0D as Return.
  const std::vector<std::pair<unsigned, unsigned>> expected{
      {0x22, 0}, {0x23, 0}, {0x21, kModCtrl}, {0x27, 0}, {0x1B, 0},
      {0x28, kModShift}, {'A', 0}, {0x74, 0}, {0x0D, 0}, {0x24, kModAlt}};
  std::vector<std::pair<unsigned, unsigned>> got;
  // got is rebuilt on each poll, since the predicate runs many times over the same events. Shift,
  // Ctrl and Alt (0x10 to 0x12) also arrive as keys of their own and are left out; they count here
  // only as modifiers. A timeout shows up in the comparison below.
  PumpUntil(*ws, [&] {
    got.clear();
    for (const auto& k : client.of(Recorded::kKey))
      if (k.vk != 0x10 && k.vk != 0x11 && k.vk != 0x12) got.emplace_back(k.vk, k.mods);
    return got.size() >= expected.size();
  });
  EXPECT_EQ(got, expected);
  for (const auto& k : client.of(Recorded::kKey)) EXPECT_EQ(k.frame, frame);
}

TEST_F(X11Display, HeldKeyRepeats) {
  const NativeHandle frame = showFrame(kTitleBarStyle, {100, 100, 500, 350});
  focus(frame);
  client.events.clear();
  Shell("xdotool keydown Down");
  // The result is kept and checked after the keyup, so that the key does not stay pressed on the
  // display when no repeats come.
  const bool repeated = PumpUntil(*ws, [&] { return client.of(Recorded::kKey).size() >= 3; });
  Shell("xdotool keyup Down");
  EXPECT_TRUE(repeated);
  for (const auto& k : client.of(Recorded::kKey)) EXPECT_EQ(k.vk, 0x28u);
}

TEST_F(X11Display, ScrollBarArrowsTroughThumbAndWheelSendTheirCodes) {
  const NativeHandle frame = showFrame(kThinBorderStyle, {100, 100, 500, 400});
  ViewState view;
  view.style = kStyleVScroll;
  view.scrollMax = 30000;
  ws->updateView(frame, view);
  auto info = Info(frame);
  ASSERT_TRUE(info);
  // Points are relative to the window. For a window of 400 by 300, barX is 391 and bottom 299: the
  // lower arrow is clicked at y = 291, the upper at 9, the trough at 149, and the thumb is taken
  // at 25.
  const int barX = info->width - 1 - 8;  // inside the border, mid-bar
  const int bottom = info->height - 1;
  // Returns only the start of an xdotool command. The caller appends the button action, so that
  // moving and clicking happen in one run.
  auto at = [&](int x, int y) {
    return "xdotool mousemove --window " + Hex(frame) + " " + std::to_string(x) + " " +
           std::to_string(y);
  };
  // Waits until as many codes have come as are wanted, then a little longer, so that surplus codes
  // are returned too and fail the caller's comparison. Only the size of want is used.
  auto waitCodes = [&](const std::vector<int>& want) {
    PumpUntil(*ws, [&] { return scrollCodes().size() >= want.size(); });
    PumpUntil(*ws, [] { return false; }, 100);
    return scrollCodes();
  };

  client.events.clear();
  Shell(at(barX, bottom - 8) + " click 1");
  EXPECT_EQ(waitCodes({kSbLineDown, kSbEndScroll}), (std::vector<int>{kSbLineDown, kSbEndScroll}));

  client.events.clear();
  Shell(at(barX, 1 + 8) + " click 1");
  EXPECT_EQ(waitCodes({kSbLineUp, kSbEndScroll}), (std::vector<int>{kSbLineUp, kSbEndScroll}));

  client.events.clear();
  // The view's position is still 0 and the thumb at the top, so the middle of the bar is trough
  // below the thumb and means a page down.
  Shell(at(barX, bottom / 2) + " click 1");
  EXPECT_EQ(waitCodes({kSbPageDown, kSbEndScroll}), (std::vector<int>{kSbPageDown, kSbEndScroll}));

  // Held down, the arrow repeats until released.
  client.events.clear();
  Shell(at(barX, bottom - 8) + " mousedown 1");
  EXPECT_TRUE(PumpUntil(*ws, [&] { return scrollCodes().size() >= 4; }));
  Shell("xdotool mouseup 1");
  PumpUntil(*ws, [&] { return !scrollCodes().empty() && scrollCodes().back() == kSbEndScroll; });
  auto codes = scrollCodes();
  // At least four repeats, which the wait above saw before the release, and the closing code.
  ASSERT_GE(codes.size(), 5u);
  EXPECT_TRUE(std::all_of(codes.begin(), codes.end() - 1, [](int c) { return c == kSbLineDown; }));
  EXPECT_EQ(codes.back(), kSbEndScroll);

  // The thumb (at the top, position 0) dragged down in two steps.
  client.events.clear();
  Shell(at(barX, 1 + 16 + 8) + " mousedown 1");
  PumpUntil(*ws, [] { return false; }, 100);
  Shell("xdotool mousemove_relative --sync 0 40");
  ASSERT_TRUE(PumpUntil(*ws, [&] { return scrollCodes().size() >= 1; }));
  // The second move is sent only after the first has been reported; otherwise both could be merged
  // into one track event.
  Shell("xdotool mousemove_relative --sync 0 40");
  ASSERT_TRUE(PumpUntil(*ws, [&] { return scrollCodes().size() >= 2; }));
  Shell("xdotool mouseup 1");
  PumpUntil(*ws, [&] { return !scrollCodes().empty() && scrollCodes().back() == kSbEndScroll; });
  const auto scrolls = client.of(Recorded::kVScroll);
  ASSERT_GE(scrolls.size(), 4u);
  EXPECT_EQ(scrolls[0].code, kSbThumbTrack);
  EXPECT_EQ(scrolls[1].code, kSbThumbTrack);
  EXPECT_GT(scrolls[0].pos, 0);
  EXPECT_GT(scrolls[1].pos, scrolls[0].pos);
  // Releasing the thumb sends its final position and then the end code. With four events, 0 and 1
  // are the tracks, 2 is the position and 3 the end, so 2 must repeat the value of 1.
  const auto& released = scrolls[scrolls.size() - 2];
  EXPECT_EQ(released.code, kSbThumbPosition);
  EXPECT_EQ(released.pos, scrolls[scrolls.size() - 3].pos) << "where the thumb was let go";
  EXPECT_LT(released.pos, 30000);
  EXPECT_EQ(scrolls.back().code, kSbEndScroll);

  // The wheel over the view: three lines a notch.
  client.events.clear();
  // X reports the wheel as buttons: 5 is a notch down and 4 a notch up. Unlike a click on the bar,
  // the wheel sends no end code.
  Shell(at(100, 100) + " click 5");
  EXPECT_EQ(waitCodes({1, 1, 1}), (std::vector<int>{kSbLineDown, kSbLineDown, kSbLineDown}));
  client.events.clear();
  Shell(at(100, 100) + " click 4");
  EXPECT_EQ(waitCodes({0, 0, 0}), (std::vector<int>{kSbLineUp, kSbLineUp, kSbLineUp}));

  // Hidden, the bar sends nothing and its strip is view again.
  view.style = 0;
  ws->updateView(frame, view);
  client.events.clear();
  Shell(at(barX, bottom - 8) + " click 1");
  // That nothing arrives cannot be waited for, so this pumps for a fixed time before looking.
  PumpUntil(*ws, [] { return false; }, 300);
  EXPECT_TRUE(scrollCodes().empty());
}

// Returns the decimal id of the first window with exactly this name, or an empty string. The name
// goes into a quoted regular expression, so it must hold neither quotes nor pattern characters.
// Trailing newlines are cut because callers put the id into further commands.
std::string FindWindowByName(const std::string& name) {
  std::string id = Shell("xdotool search --name '^" + name + "$' 2>/dev/null | head -1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

TEST_F(X11Display, MessageBoxIsAModalDialogClosedByKeysOrOk) {
  const NativeHandle frame = showFrame(kTitleBarStyle, {100, 100, 600, 500}, true);
  for (const std::string close : {"key Return", "key space", "key Escape", "click"}) {
    // box identifies the message box to the backend and is not an X window id; that one is looked
    // up by name, as another program would. The call returns with the box still open, so events
    // must be pumped for it.
    const std::uint64_t box = ws->openMessageBox(frame, u"Folium", u"Max number of lines overflow !", 0);
    std::string id;
    ASSERT_TRUE(PumpUntil(*ws, [&] {
      id = FindWindowByName("Folium");
      // Must come before std::stoull, which throws on an empty string.
      if (id.empty()) return false;
      auto info = Info(std::stoull(id));
      return info && info->viewable;
    }));
    const NativeHandle boxWindow = std::stoull(id);
    const std::string props = Props(boxWindow);
    EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << props;
    EXPECT_NE(props.find("WM_TRANSIENT_FOR(WINDOW): window id # " + Hex(frame)), std::string::npos)
        << props;
    auto boxInfo = Info(boxWindow);
    auto frameInfo = Info(frame);
    ASSERT_TRUE(boxInfo && frameInfo);
    // Centred over the frame (the frame's decorations may shift it a little).
    EXPECT_NEAR(boxInfo->x + boxInfo->width / 2, frameInfo->x + frameInfo->width / 2, 20);
    EXPECT_NEAR(boxInfo->y + boxInfo->height / 2, frameInfo->y + frameInfo->height / 2, 30);
    EXPECT_TRUE(ws->messageBoxOpen(box));

    // Keys do not reach the frame while the box is open.
    client.events.clear();
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null");
    if (close == "click") {
      // The OK button sits centred at the bottom.
      Shell("xdotool mousemove --window " + id + " " + std::to_string(boxInfo->width / 2) + " " +
          std::to_string(boxInfo->height - 16 - 13) + " click 1");
    } else {
      Shell("xdotool " + close);
    }
    EXPECT_TRUE(PumpUntil(*ws, [&] { return !ws->messageBoxOpen(box); })) << close;
    EXPECT_TRUE(client.of(Recorded::kKey).empty()) << close;
    // The old window has to be gone before the next round, whose search by name could otherwise
    // find it instead of the new box.
    EXPECT_TRUE(PumpUntil(*ws, [&] { return FindWindowByName("Folium").empty(); }));
  }
}

TEST_F(X11Display, MessageBoxWithoutFrameIsCentredOnTheScreen) {
  const std::uint64_t box = ws->openMessageBox(0, u"Folium", u"File not found !", 0);
  std::string id;
  ASSERT_TRUE(PumpUntil(*ws, [&] {
    id = FindWindowByName("Folium");
    if (id.empty()) return false;
    auto info = Info(std::stoull(id));
    return info && info->viewable;
  }));
  auto info = Info(std::stoull(id));
  // Half of 1024 by 768, so the test needs a display of that size.
  EXPECT_NEAR(info->x + info->width / 2, 512, 20);
  EXPECT_NEAR(info->y + info->height / 2, 384, 30);
  // The nested loop keeps running: the backend returns from its waits while the box is open.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ws->waitEvents(10));
  Shell("xdotool windowfocus --sync " + id + " key Return");
  EXPECT_TRUE(PumpUntil(*ws, [&] { return !ws->messageBoxOpen(box); }));
}

TEST_F(X11Display, CloseButtonOfTheManagerAsksTheProgramToClose) {
  if (!managed) GTEST_SKIP() << "closing a frame is the manager's";
  const NativeHandle frame = showFrame(kTitleBarStyle, {100, 100, 500, 350});
  Shell("xdotool windowactivate --sync " + Hex(frame) + " key alt+F4");
  EXPECT_TRUE(PumpUntil(*ws, [&] { return !client.of(Recorded::kClose).empty(); }));
  EXPECT_TRUE(Info(frame).has_value()) << "the program decides; the frame is still there";
}

TEST_F(X11Display, HostWindowIsFoundByTitleAndAnswersTheMessage) {
  // Also makes sure that no host from an earlier test is left, which the wait below would mistake
  // for the new one.
  EXPECT_EQ(ws->findForeignWindow(u"Gantry"), 0u);
  Child host({BinDir() + "/gantry"});
  NativeHandle window = 0;
  ASSERT_TRUE(PumpUntil(*ws, [&] { return (window = ws->findForeignWindow(u"Gantry")) != 0; }));
  EXPECT_EQ(ws->findForeignWindow(u"gantry"), 0u);
  EXPECT_EQ(ws->findForeignWindow(u"Gantr"), 0u);
  // True means that the host answered, not merely that the message was sent; a host that gives no
  // reply yields false in HostThatNeverRepliesOrGoesAwayDoesNotHangTheSend.
  EXPECT_TRUE(ws->sendForeignMessage(window, 0x0400, 27, 0xC0010001));
  EXPECT_TRUE(PumpUntil(*ws, [&] { return host.output().find("message") != std::string::npos; }));
  const std::string out = host.output();
  EXPECT_NE(out.find("message 0x0400 wparam 27 lparam 0xC0010001\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("message"), out.rfind("message")) << "exactly one message: " << out;
}

TEST_F(X11Display, OwnFramesAreNotForeignWindows) {
  showFrame(kTitleBarStyle, {100, 100, 400, 300}, false, u"Gantry");
  EXPECT_EQ(ws->findForeignWindow(u"Gantry"), 0u);
}

TEST_F(X11Display, HostThatNeverRepliesOrGoesAwayDoesNotHangTheSend) {
  for (const std::string option : {"--no-reply", "--exit-on-message"}) {
    Child host({BinDir() + "/gantry", option});
    NativeHandle window = 0;
    ASSERT_TRUE(PumpUntil(*ws, [&] { return (window = ws->findForeignWindow(u"Gantry")) != 0; }));
    EXPECT_FALSE(ws->sendForeignMessage(window, 0x0400, 27, 0xC0010001)) << option;
    // The message did arrive, so the false above stands for the missing answer and not for a
    // failed delivery.
    EXPECT_NE(host.output().find("message 0x0400"), std::string::npos) << option;
    host.kill();
    // Waits for the window to disappear, so that the next round cannot pick up the host just
    // killed.
    PumpUntil(*ws, [&] { return ws->findForeignWindow(u"Gantry") == 0; });
  }
  EXPECT_FALSE(ws->sendForeignMessage(0x7FFFFFF, 0x0400, 27, 0xC0010001)) << "no such window";
}

// Another client destroys the frame: the program is asked to close, and the
// frame is forgotten, so that destroying it later asks nothing of the server.
TEST_F(X11Display, AFrameDestroyedByAnotherClientAsksTheProgramToClose) {
  const NativeHandle frame = showFrame(kTitleBarStyle, {100, 100, 400, 300});
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, static_cast<Window>(frame));
  // Waits until the server has processed the destruction.
  XSync(other, False);
  XCloseDisplay(other);
  EXPECT_TRUE(PumpUntil(*ws, [&] { return !client.of(Recorded::kClose).empty(); }));
  EXPECT_EQ(client.of(Recorded::kClose).front().frame, frame);
  FrameState state = states[frame];
  state.title = u"Gone";
  ws->updateFrame(frame, state);  // no window to change: nothing happens
  ws->destroyFrame(frame);
  states.erase(frame);
  EXPECT_FALSE(Info(frame).has_value());
}

// The look-up of the host and the wait for its answer share one deadline,
// however many windows the look-up has to read. A clock of its own makes
// the time: every reading is 1 ms after the one before.
class HostDeadline : public X11Display {
 protected:
  // Opens a connection besides the backend's, through which the tests drive ForeignWindows
  // directly and rewrite the root window's client list.
  void SetUp() override {
    X11Display::SetUp();
    std::string error;
    connection = x11::XConnection::Open(error);
    ASSERT_TRUE(connection) << error;
    reply = connection->createWindow(connection->root(), {-1, -1, 1, 1}, NoEventMask, true);
    saved = connection->longs(connection->root(), "_NET_CLIENT_LIST");
  }
  void TearDown() override {
    if (connection) {
      // The list belongs to the manager and later tests rely on it. An absent list is restored by
      // deleting the property, since an empty one would mean something else.
      if (saved)
        connection->setTypedLongs(connection->root(), "_NET_CLIENT_LIST", "WINDOW", *saved);
      else
        connection->deleteProperty(connection->root(), "_NET_CLIENT_LIST");
      connection->destroyWindow(reply);
      connection->flush();
    }
    X11Display::TearDown();
  }
  // Builds a look-up whose clock starts at start: windows(1000) reads 1000, then 1001, and so on.
  // readings counts the looks at the clock and is set back here, so use only the most recently
  // built object when checking it.
  x11::ForeignWindows windows(std::uint64_t start) {
    readings = 0;
    return x11::ForeignWindows(*connection, reply, [this, start] { return start + readings++; });
  }

  std::unique_ptr<x11::XConnection> connection;
  Window reply = None;
  std::optional<std::vector<long>> saved;
  std::uint64_t readings = 0;
};

TEST_F(HostDeadline, TheLookUpStopsAtTheDeadlineAndTheSendThenWaitsNoLonger) {
  Child host({BinDir() + "/gantry", "--no-reply"});
  NativeHandle gantry = 0;
  ASSERT_TRUE(PumpUntil(*ws, [&] { return (gantry = ws->findForeignWindow(u"Gantry")) != 0; }));
  // A client list forged by another program: 100 000 ids of no window, the
  // host last.
  std::vector<long> forged;
  for (long id = 0; id < 100000; ++id) forged.push_back(0x7F000000 + id);
  forged.push_back(static_cast<long>(gantry));
  connection->setTypedLongs(connection->root(), "_NET_CLIENT_LIST", "WINDOW", forged);
  connection->flush();

  auto lookUp = windows(1000);
  EXPECT_EQ(lookUp.find("Gantry", {}, 1000 + 5000), None);
  // Starting at 1000, reading 5001 returns the deadline of 6000 and reading 5002 the first time
  // after it. More readings would mean that the look-up went on through the forged list.
  EXPECT_LE(readings, 5002u) << "the look-up read windows after its deadline";
  // The deadline has passed: the message is sent, and the answer (which
  // this host never gives) not waited for: one look at the clock.
  const std::uint64_t before = readings;
  EXPECT_FALSE(lookUp.send(static_cast<Window>(gantry), 0x0400, 27, 0xC0010001, 1000 + 5000));
  EXPECT_EQ(readings - before, 1u);
  // Running out of time cancels only the wait for the answer; the message itself still reaches the
  // host.
  EXPECT_TRUE(PumpUntil(*ws, [&] { return host.output().find("message 0x0400") != std::string::npos; }));

  // With time left, the same look-up finds the host at the end of the list.
  auto unhurried = windows(1000);
  // A million milliseconds for 100 001 windows allows almost ten clock readings for each, so the
  // time cannot run out first.
  EXPECT_EQ(unhurried.find("Gantry", {}, 1000 + 1000000), static_cast<Window>(gantry));
}

TEST_F(HostDeadline, ALookUpWithoutTimeLeftFindsNothing) {
  Child host({BinDir() + "/gantry"});
  NativeHandle gantry = 0;
  ASSERT_TRUE(PumpUntil(*ws, [&] { return (gantry = ws->findForeignWindow(u"Gantry")) != 0; }));
  // Both ways of listing the windows: the manager's list, and the children of
  // the root window where there is no list.
  for (bool list : {true, false}) {
    SCOPED_TRACE(list ? "client list" : "children of the root");
    if (list)
      connection->setTypedLongs(connection->root(), "_NET_CLIENT_LIST", "WINDOW", {static_cast<long>(gantry)});
    else
      connection->deleteProperty(connection->root(), "_NET_CLIENT_LIST");
    connection->flush();
    // The first clock reading already equals the deadline. The second look-up differs only in its
    // deadline, which shows that it was the time, and not the list, that kept the host from being
    // found.
    EXPECT_EQ(windows(7000).find("Gantry", {}, 7000), None);
    EXPECT_EQ(windows(7000).find("Gantry", {}, 7000 + 5000), static_cast<Window>(gantry));
  }
}

}  // namespace
}  // namespace orvela::platform::test
