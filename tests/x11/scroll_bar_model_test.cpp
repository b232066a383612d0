/*
 * Checks the geometry of a vertical scroll bar and the notifications a mouse press on it produces.
 * LayoutScrollBar turns a rectangle, a range and a position into part rectangles, which HitTest
 * and PositionForThumbTop then read. ScrollBarTracker gets a layout with every press, motion, tick
 * and release, so it follows a view that moves while the button is down. Times are passed in as
 * plain numbers, so repeats are tested without waiting.
 */
#include "platform/x11/scroll_bar_model.h"

#include <gtest/gtest.h>

namespace orvela::platform::x11 {
namespace {

using N = ScrollNotification;
using Ns = ScrollBarTracker::Notifications;

// A bar 16 wide and 216 high: arrows of 16, a trough of 184, a thumb of 16,
// so the thumb travels 168 pixels for the range 0..30000.
const Rect kBar{100, 0, 116, 216};

TEST(ScrollBarLayout, PartsStackFromArrowToArrowWithTheThumbAtItsPosition) {
  const ScrollBarLayout top = LayoutScrollBar(kBar, 0, 30000, 0);
  EXPECT_EQ(top.upArrow, (Rect{100, 0, 116, 16}));
  EXPECT_EQ(top.downArrow, (Rect{100, 200, 116, 216}));
  EXPECT_EQ(top.trough, (Rect{100, 16, 116, 200}));
  EXPECT_EQ(top.thumb, (Rect{100, 16, 116, 32}));
  EXPECT_EQ(LayoutScrollBar(kBar, 0, 30000, 30000).thumb, (Rect{100, 184, 116, 200}));
  // Half the range is half the travel: 15000 * 168 / 30000 = 84 pixels below the trough's top at
  // 16.
  EXPECT_EQ(LayoutScrollBar(kBar, 0, 30000, 15000).thumb.top, 16 + 84);
  // Positions outside the range are held at its ends.
  EXPECT_EQ(LayoutScrollBar(kBar, 0, 30000, 99999).thumb.top, 184);
  EXPECT_EQ(LayoutScrollBar(kBar, 0, 30000, -5).thumb.top, 16);
}

TEST(ScrollBarLayout, ThumbTopAndPositionMapBackAndForth) {
  const ScrollBarLayout l = LayoutScrollBar(kBar, 0, 30000, 0);
  EXPECT_EQ(PositionForThumbTop(l, 16), 0);
  EXPECT_EQ(PositionForThumbTop(l, 184), 30000);
  // The inverse of the layout: (100 - 16) * 30000 / 168 = 15000.
  EXPECT_EQ(PositionForThumbTop(l, 100), 15000);
  EXPECT_EQ(PositionForThumbTop(l, 500), 30000);
  EXPECT_EQ(PositionForThumbTop(l, -40), 0);
  for (int pos : {0, 30, 7000, 15151, 29999, 30000}) {
    const ScrollBarLayout at = LayoutScrollBar(kBar, 0, 30000, pos);
    // One pixel of travel stands for about 178 positions, so a position that went through whole
    // pixels comes back only to within that step.
    EXPECT_NEAR(PositionForThumbTop(at, at.thumb.top), pos, 30000 / 168 + 1);
  }
}

TEST(ScrollBarLayout, HitTestFindsEachPart) {
  const ScrollBarLayout l = LayoutScrollBar(kBar, 0, 30000, 15000);  // thumb 100..116
  EXPECT_EQ(HitTest(l, 105, 5), ScrollPart::UpArrow);
  EXPECT_EQ(HitTest(l, 105, 50), ScrollPart::PageUpArea);
  EXPECT_EQ(HitTest(l, 105, 108), ScrollPart::Thumb);
  EXPECT_EQ(HitTest(l, 105, 150), ScrollPart::PageDownArea);
  EXPECT_EQ(HitTest(l, 105, 210), ScrollPart::DownArrow);
  EXPECT_EQ(HitTest(l, 99, 50), ScrollPart::Outside);
  // The right edge is exclusive: x runs from 100 to 115.
  EXPECT_EQ(HitTest(l, 116, 50), ScrollPart::Outside);
  // A tiny bar: no thumb, the trough does nothing.
  const ScrollBarLayout tiny = LayoutScrollBar({0, 0, 16, 36}, 0, 30000, 0);
  // Two arrows of 16 leave 4 of the 36 pixels, too few for a thumb of 16.
  EXPECT_EQ(tiny.thumb.height(), 0);
  EXPECT_EQ(HitTest(tiny, 5, 17), ScrollPart::Outside);
}

TEST(ScrollBarTracker, ArrowsSendLineCodesRepeatingWhileHeldThenEndScroll) {
  const ScrollBarLayout l = LayoutScrollBar(kBar, 0, 30000, 15000);
  ScrollBarTracker t;
  EXPECT_EQ(t.press(l, 105, 210, 1000), (Ns{{kSbLineDown, 0}}));
  // The first line is sent by the press itself; ticks add nothing until the deadline is reached.
  EXPECT_EQ(t.tick(l, 1000 + kFirstRepeatMs - 1), Ns{});
  EXPECT_EQ(t.nextDeadline(), 1000 + kFirstRepeatMs);
  EXPECT_EQ(t.tick(l, 1000 + kFirstRepeatMs), (Ns{{kSbLineDown, 0}}));
  EXPECT_EQ(t.tick(l, 1000 + kFirstRepeatMs + kRepeatMs), (Ns{{kSbLineDown, 0}}));
  // Off the arrow it pauses, back on it it goes on.
  t.motion(l, 105, 150);
  EXPECT_EQ(t.tick(l, 1000 + kFirstRepeatMs + 2 * kRepeatMs), Ns{});
  t.motion(l, 105, 205);
  // The press stays alive during the pause, so a tick after the pointer's return sends again
  // without a new press.
  EXPECT_EQ(t.tick(l, 1000 + kFirstRepeatMs + 3 * kRepeatMs), (Ns{{kSbLineDown, 0}}));
  EXPECT_EQ(t.release(l, 105, 205), (Ns{{kSbEndScroll, 0}}));
  EXPECT_FALSE(t.active());
  // However late a tick comes, a released tracker has nothing left to repeat.
  EXPECT_EQ(t.tick(l, 99999), Ns{});

  EXPECT_EQ(t.press(l, 105, 3, 0), (Ns{{kSbLineUp, 0}}));
  EXPECT_EQ(t.release(l, 105, 3), (Ns{{kSbEndScroll, 0}}));
}

TEST(ScrollBarTracker, TroughPagesUntilTheThumbReachesThePointer) {
  ScrollBarTracker t;
  ScrollBarLayout l = LayoutScrollBar(kBar, 0, 30000, 0);  // thumb 16..32
  EXPECT_EQ(t.press(l, 105, 60, 0), (Ns{{kSbPageDown, 0}}));
  l = LayoutScrollBar(kBar, 0, 30000, 6000);  // the view moved: thumb at 49..65
  // The pointer at 60 lies within 49..65, so paging stops although the button is still held.
  EXPECT_EQ(t.tick(l, kFirstRepeatMs), Ns{});  // the thumb is under the pointer now
  l = LayoutScrollBar(kBar, 0, 30000, 30000);
  EXPECT_EQ(t.release(l, 105, 60), (Ns{{kSbEndScroll, 0}}));

  l = LayoutScrollBar(kBar, 0, 30000, 30000);
  EXPECT_EQ(t.press(l, 105, 40, 0), (Ns{{kSbPageUp, 0}}));
  // The layout has not changed and the thumb at 184..200 is still below the pointer, so the page
  // is repeated.
  EXPECT_EQ(t.tick(l, kFirstRepeatMs), (Ns{{kSbPageUp, 0}}));
  t.release(l, 105, 40);
}

TEST(ScrollBarTracker, DraggedThumbTracksAndReportsItsPositionOnRelease) {
  const ScrollBarLayout l = LayoutScrollBar(kBar, 0, 30000, 0);  // thumb 16..32
  ScrollBarTracker t;
  EXPECT_EQ(t.press(l, 105, 20, 0), Ns{});  // grabbed 4 pixels below its top
  // A drag is driven by motion alone and sets no repeat timer.
  EXPECT_EQ(t.nextDeadline(), kNoDeadline);
  // The grab offset is kept: pointer 104 less 4 gives thumb top 100, which is position 15000.
  EXPECT_EQ(t.motion(l, 105, 104), (Ns{{kSbThumbTrack, 15000}}));  // top at 100
  ASSERT_TRUE(t.draggedThumbTop().has_value());
  EXPECT_EQ(*t.draggedThumbTop(), 100);
  // Leaving the bar sideways does not end the drag; only y moves the thumb.
  EXPECT_EQ(t.motion(l, 140, 104), Ns{});  // no new position, nothing sent
  EXPECT_EQ(t.motion(l, 105, 900), (Ns{{kSbThumbTrack, 30000}}));
  EXPECT_EQ(*t.draggedThumbTop(), 184);
  // The release point counts as a last motion: it differs from the 30000 sent before, so a track
  // code precedes the final position.
  EXPECT_EQ(t.release(l, 105, 104), (Ns{{kSbThumbTrack, 15000}, {kSbThumbPosition, 15000},
                                        {kSbEndScroll, 0}}));
  EXPECT_FALSE(t.draggedThumbTop().has_value());
  // A press and release without moving reports where the thumb stands.
  const ScrollBarLayout mid = LayoutScrollBar(kBar, 0, 30000, 15000);
  t.press(mid, 105, 101, 0);
  EXPECT_EQ(t.release(mid, 105, 101), (Ns{{kSbThumbPosition, 15000}, {kSbEndScroll, 0}}));
}

TEST(ScrollBarTracker, PressOutsideTheBarDoesNothing) {
  const ScrollBarLayout l = LayoutScrollBar(kBar, 0, 30000, 0);
  ScrollBarTracker t;
  EXPECT_EQ(t.press(l, 50, 50, 0), Ns{});
  EXPECT_FALSE(t.active());
  // Without a press that was taken, a release must not send even an end of scroll.
  EXPECT_EQ(t.release(l, 50, 50), Ns{});
}

}  // namespace
}  // namespace orvela::platform::x11
