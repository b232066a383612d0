// A window's state as the framework keeps it and hands it to the window
// system: scroll bar, style word, stacking order, menu and geometry.
#include <gtest/gtest.h>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

using WindowState = FrameworkTest;

struct ScrollCase {
  const char* name;
  int min, max, pos;
  int expected;
};

class ScrollPos : public FrameworkTest, public ::testing::WithParamInterface<ScrollCase> {};

// The range is set first, since the position is clamped against it. The result is checked twice,
// in the framework's own state and in what the window system was given.
TEST_P(ScrollPos, IsClampedIntoTheRange) {
  const ScrollCase& c = GetParam();
  ASSERT_TRUE(Start());
  CView* view = View();
  view->SetScrollRange(SB_VERT, c.min, c.max, TRUE);
  view->SetScrollPos(SB_VERT, c.pos, TRUE);
  EXPECT_EQ(view->GetScrollPos(SB_VERT), c.expected);
  EXPECT_EQ(fake->frame().view.scrollPos, c.expected);
  EXPECT_EQ(fake->frame().view.scrollMin, c.min);
  EXPECT_EQ(fake->frame().view.scrollMax, c.max);
}

// Both ends belong to the range: 30000 stays, while 40000 comes back to it. In the range 10 to 20
// a position of 5 becomes 10, and the range 0 to 0 leaves only 0.
INSTANTIATE_TEST_SUITE_P(Positions, ScrollPos,
                         ::testing::Values(ScrollCase{"inside", 0, 30000, 1234, 1234},
                                           ScrollCase{"below", 0, 30000, -5, 0},
                                           ScrollCase{"above", 0, 30000, 40000, 30000},
                                           ScrollCase{"at the top", 0, 30000, 30000, 30000},
                                           ScrollCase{"shifted range", 10, 20, 5, 10},
                                           ScrollCase{"empty range", 0, 0, 7, 0}),
                         NameOf<ScrollCase>);

TEST_F(WindowState, NarrowingTheRangeMovesThePositionAndSetReturnsThePrevious) {
  ASSERT_TRUE(Start());
  CView* view = View();
  view->SetScrollRange(SB_VERT, 0, 30000);
  // The return value is the position before the call, here the initial 0.
  EXPECT_EQ(view->SetScrollPos(SB_VERT, 25000), 0);
  EXPECT_EQ(view->SetScrollPos(SB_VERT, 20000), 25000);
  // No position is set here; the new range alone pulls 20000 down to its maximum of 100.
  view->SetScrollRange(SB_VERT, 0, 100);
  EXPECT_EQ(view->GetScrollPos(SB_VERT), 100);
}

TEST_F(WindowState, StyleTopmostAndMenuReachTheWindowSystem) {
  ASSERT_TRUE(Start());
  HWND frame = Frame()->GetSafeHwnd();
  const LONG previous = ::SetWindowLong(frame, GWL_STYLE, 0x00880000);
  // Start has shown the frame, so WS_VISIBLE is masked out before the rest is compared.
  // FWS_ADDTOTITLE is all that remains after PreCreateWindow removed its bits.
  EXPECT_EQ(static_cast<DWORD>(previous) & ~WS_VISIBLE, FWS_ADDTOTITLE);
  EXPECT_EQ(::GetWindowLong(frame, GWL_STYLE), 0x00880000);
  EXPECT_EQ(fake->frame().state.style, 0x00880000u);
  // Visibility is part of the style word, and the new value lacks the WS_VISIBLE bit.
  EXPECT_FALSE(fake->frame().state.visible);  // the whole word was replaced

  RECT before{};
  Frame()->GetWindowRect(&before);
  EXPECT_FALSE(fake->frame().state.topmost);
  EXPECT_TRUE(::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
  EXPECT_TRUE(fake->frame().state.topmost);
  RECT after{};
  Frame()->GetWindowRect(&after);
  // The zeros passed as position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE, so the
  // rectangle must not change.
  EXPECT_EQ(CRect(after), CRect(before));

  // The insert-after value is ignored with SWP_NOZORDER.
  ::SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(fake->frame().state.topmost);
  ::SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_FALSE(fake->frame().state.topmost);

  // The menu comes from the resources under the template's id.
  EXPECT_TRUE(fake->frame().state.hasMenu);
  Frame()->SetMenu(nullptr);
  EXPECT_FALSE(fake->frame().state.hasMenu);
  EXPECT_EQ(Frame()->GetMenu(), nullptr);
}

TEST_F(WindowState, MovingTheFrameLaysOutTheViewAndSendsItsSize) {
  ASSERT_TRUE(Start());
  ::SetWindowLong(Frame()->GetSafeHwnd(), GWL_STYLE, static_cast<LONG>(0x00C80000 | WS_VISIBLE));
  // Cleared after the style change, which may lay out the view too.
  Rec().sizes.clear();
  Frame()->MoveWindow(100, 50, 400, 250, TRUE);
  // MoveWindow takes a width and height, while the Rect holds corners: 100 + 400 = 500 and 50 +
  // 250 = 300.
  EXPECT_EQ(fake->frame().state.outer, (Rect{100, 50, 500, 300}));
  // Border 1 on each side, caption 20.
  ASSERT_FALSE(Rec().sizes.empty());
  // Width 400 - 2 * 1 = 398, height 250 - 2 * 1 - 20 = 228.
  EXPECT_EQ(Rec().sizes.back(), std::make_pair(398, 228));
  RECT client{};
  View()->GetClientRect(&client);
  EXPECT_EQ(CRect(client), CRect(0, 0, 398, 228));

  // Only a change of the client size is notified.
  Rec().sizes.clear();
  Frame()->SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(Rec().sizes.empty());
  RECT outer{};
  Frame()->GetWindowRect(&outer);
  // The size of 400 by 250 is kept from the first move, so the corner is at 10 + 400 = 410 and 20
  // + 250 = 270.
  EXPECT_EQ(CRect(outer), CRect(10, 20, 410, 270));
}

// The window system may put a frame elsewhere than asked. Here the fake moves -30, -40 to 0, 0,
// and the framework must report that rectangle, not the requested one; the size of 200 by 100
// stays.
TEST_F(WindowState, TheAppliedRectangleOfTheWindowSystemIsKept) {
  ASSERT_TRUE(Start());
  fake->keepOnScreen = true;
  Frame()->MoveWindow(-30, -40, 200, 100, TRUE);
  RECT outer{};
  Frame()->GetWindowRect(&outer);
  EXPECT_EQ(CRect(outer), CRect(0, 0, 200, 100));
}

TEST_F(WindowState, TheViewsScrollBarTakesItsWidthFromTheClientArea) {
  ASSERT_TRUE(Start());
  // The test frame has no border or caption at this point, so the view starts out with the full
  // 300 by 200.
  Frame()->MoveWindow(0, 0, 300, 200, TRUE);
  HWND view = View()->GetSafeHwnd();
  Rec().sizes.clear();
  ::SetWindowLong(view, GWL_STYLE, ::GetWindowLong(view, GWL_STYLE) | static_cast<LONG>(WS_VSCROLL));
  EXPECT_NE(fake->frame().view.style & kStyleVScroll, 0u);
  // Comparing the whole list shows that the style change sent one size and no more. Only the width
  // shrinks.
  EXPECT_EQ(Rec().sizes, (std::vector<std::pair<int, int>>{{300 - FakeWindowSystem::kScrollBarWidth, 200}}));
  ::SetWindowLong(view, GWL_STYLE, ::GetWindowLong(view, GWL_STYLE) & ~static_cast<LONG>(WS_VSCROLL));
  EXPECT_EQ(fake->frame().view.style & kStyleVScroll, 0u);
  // Taking the bit away must give the width back and notify the view again.
  EXPECT_EQ(Rec().sizes.back(), std::make_pair(300, 200));
}

TEST_F(WindowState, AConfiguredFrameIsLaidOutAgain) {
  ASSERT_TRUE(Start());
  Pump();
  Rec().sizes.clear();
  // The change starts in the window system here, not in a call by the program, yet the framework
  // must take over the rectangle and size the view to 205 - 5 = 200 by 105 - 5 = 100.
  Client().onFrameConfigured(fake->lastFrame, Rect{5, 5, 205, 105});
  Pump();
  RECT outer{};
  Frame()->GetWindowRect(&outer);
  EXPECT_EQ(CRect(outer), CRect(5, 5, 205, 105));
  EXPECT_EQ(Rec().sizes, (std::vector<std::pair<int, int>>{{200, 100}}));
}

TEST_F(WindowState, TheWindowSystemHearsOnlyOfChanges) {
  ASSERT_TRUE(Start());
  CView* view = View();
  HWND hView = view->GetSafeHwnd();
  view->SetScrollRange(SB_VERT, 0, 30000);
  view->SetScrollPos(SB_VERT, 10);
  // The counts are taken after the range and position are set, so any increase comes from the
  // loop. It sets the position, style and title to the values they already have, which must not
  // reach the window system even once.
  const int viewUpdates = fake->frame().viewUpdates;
  const int frameUpdates = fake->frame().updates;
  for (int i = 0; i < 100; ++i) {
    view->SetScrollPos(SB_VERT, 10);
    ::SetWindowLong(hView, GWL_STYLE, ::GetWindowLong(hView, GWL_STYLE));
    Frame()->SetWindowText(u"Folium");
  }
  EXPECT_EQ(fake->frame().viewUpdates, viewUpdates);
  EXPECT_EQ(fake->frame().updates, frameUpdates);
}

// A window of another program gets an HWND that FindWindow returns and SendMessage accepts, but no
// CWnd stands behind it.
TEST_F(WindowState, HandlesOfOtherProgramsWindowsAreFoundAndSentTo) {
  ASSERT_TRUE(Start());
  const NativeHandle host = fake->AddForeignWindow(u"Gantry");
  EXPECT_EQ(::FindWindow(nullptr, u"Folium"), Frame()->GetSafeHwnd());
  HWND found = ::FindWindow(nullptr, u"Gantry");
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, Frame()->GetSafeHwnd());
  EXPECT_EQ(CWnd::FromHandle(found), nullptr);
  // Repeated lookups must give an equal handle, so that a program can compare or keep it.
  EXPECT_EQ(::FindWindow(nullptr, u"Gantry"), found);  // the same handle again
  EXPECT_EQ(::FindWindow(nullptr, u"Gantr"), nullptr);  // exact titles only
  ::SendMessage(found, 0x0400, 27, 0xC0010001);
  // The message goes out through the window system under the native handle, with its number and
  // both parameters unchanged.
  ASSERT_EQ(fake->foreignMessages[host].size(), 1u);
  EXPECT_EQ(fake->foreignMessages[host][0].message, 0x0400u);
  EXPECT_EQ(fake->foreignMessages[host][0].wparam, 27u);
  EXPECT_EQ(fake->foreignMessages[host][0].lparam, 0xC0010001);
  // Own windows are sent to directly.
  ::SendMessage(View()->GetSafeHwnd(), kUserMessage, 3, 0);
  // Nothing is pumped in this test, so the entry shows that SendMessage ran the handler before
  // returning.
  EXPECT_EQ(Rec().log, std::vector<std::string>{"user:3"});
}

}  // namespace
}  // namespace fwtest
