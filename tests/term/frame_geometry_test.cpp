/*
 * Checks how a wanted rectangle is fitted to a terminal of columns by rows cells, and how a style
 * value decides the client area inside a frame. A rectangle that sticks out keeps its size and
 * moves, and is cut down where it is larger than the screen. Right and bottom edges are exclusive,
 * so a full 80x24 screen is {0, 0, 80, 24}.
 */
#include "platform/term/frame_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace orvela::platform::term {
namespace {

// The width goes in as an int, so the table gives the edges directly where the span is larger than
// INT_MAX.
Rect Xywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

struct PlaceCase {
  const char* what;
  Rect wanted;
  int columns, rows;
  Rect placed;
};

TEST(PlaceFrame, MovesAndShrinksOntoTheScreen) {
  const PlaceCase cases[] = {
      {"defaults fill 80x24", Xywh(100, 100, 400, 250), 80, 24, Xywh(0, 0, 80, 24)},
      {"fits as asked", Xywh(5, 3, 40, 10), 80, 24, Xywh(5, 3, 40, 10)},
      {"moved left to fit", Xywh(60, 0, 40, 10), 80, 24, Xywh(40, 0, 40, 10)},
      {"moved up to fit", Xywh(0, 20, 10, 10), 80, 24, Xywh(0, 14, 10, 10)},
      {"too wide only", Xywh(10, 2, 200, 5), 80, 24, Xywh(0, 2, 80, 5)},
      {"negative origin", Xywh(-5, -7, 10, 10), 80, 24, Xywh(0, 0, 10, 10)},
      {"zero size stays zero", Xywh(10, 10, 0, 0), 80, 24, Xywh(10, 10, 0, 0)},
      {"negative size is zero", {10, 10, 5, 5}, 80, 24, Xywh(10, 10, 0, 0)},
      {"zero size far off", Xywh(500, 500, 0, 0), 80, 24, Xywh(80, 24, 0, 0)},
      {"huge rectangle", {0, 0, INT_MAX, INT_MAX}, 132, 50, Xywh(0, 0, 132, 50)},
      {"span beyond int", {INT_MIN, 0, INT_MAX, 10}, 80, 24, Xywh(0, 0, 80, 10)},
      {"bigger terminal keeps size", Xywh(100, 100, 400, 250), 500, 300, Xywh(100, 50, 400, 250)},
  };
  for (const PlaceCase& c : cases) EXPECT_EQ(PlaceFrame(c.wanted, c.columns, c.rows), c.placed) << c.what;
}

TEST(FrameDecorations, BorderAndTitleBarTakeOneCellEachSide) {
  Rect outer = Xywh(0, 0, 80, 24);
  // Thin border with system menu, title bar with system menu, and bare.
  EXPECT_EQ(ClientRect(outer, 0x00880000), (Rect{1, 1, 79, 23}));
  EXPECT_EQ(ClientRect(outer, 0x00C80000), (Rect{1, 1, 79, 23}));
  EXPECT_EQ(ClientRect(outer, 0x00000000), outer);
  EXPECT_TRUE(HasTitleBar(0x00C80000));
  // Neither 0x00800000 nor 0x00400000 is enough without the other; a title bar needs both, as in
  // 0x00C80000.
  EXPECT_FALSE(HasTitleBar(0x00880000));
  EXPECT_FALSE(HasTitleBar(0x00400000));
}

TEST(FrameDecorations, ClientOfATinyFrameIsEmptyNotNegative) {
  // Sizes 0 and 1 are smaller than the two border cells, so plain subtraction would give -2 and
  // -1; size 2 leaves exactly 0.
  for (int size : {0, 1, 2}) {
    Rect client = ClientRect(Xywh(3, 4, size, size), 0x00880000);
    EXPECT_EQ(client.width(), 0) << size;
    EXPECT_EQ(client.height(), 0) << size;
  }
}

}  // namespace
}  // namespace orvela::platform::term
