/*
 * Checks the row of a scroll thumb: the position's share of the range, scaled to rows - 1 and
 * rounded to the nearest row, with positions outside the range clamped and -1 where there are no
 * rows.
 */
#include "platform/term/scroll_column.h"

#include <gtest/gtest.h>

namespace orvela::platform::term {
namespace {

struct ThumbCase {
  int min, max, pos, rows, row;
};

TEST(ThumbRow, FollowsThePositionDownTheColumn) {
  // Position 15000 in 22 rows is 10.5 and rounds up to 11. In the last case 2147483647 times 99
  // does not fit in 32 bits.
  const ThumbCase cases[] = {
      {0, 30000, 0, 22, 0},          {0, 30000, 30000, 22, 21},   {0, 30000, 15000, 22, 11},
      {0, 30000, 30, 22, 0},         {0, 30000, 29999, 22, 21},   {0, 30000, 1500, 21, 1},
      {0, 30000, -5, 22, 0},         {0, 30000, 40000, 22, 21},   {0, 0, 0, 22, 0},
      {0, 30000, 15000, 1, 0},       {10, 20, 15, 3, 1},          {0, 30000, 15151, 22, 11},
      {0, 30000, 20000, 0, -1},      {0, 30000, 20000, -3, -1},   {0, 2147483647, 2147483647, 100, 99},
  };
  for (const ThumbCase& c : cases)
    EXPECT_EQ(ThumbRow(c.min, c.max, c.pos, c.rows), c.row)
        << c.min << ".." << c.max << " pos " << c.pos << " rows " << c.rows;
}

TEST(ThumbRow, NeverMovesUpWhileThePositionGrows) {
  int last = 0;
  for (int pos = 0; pos <= 30000; pos += 7) {
    int row = ThumbRow(0, 30000, pos, 22);
    EXPECT_GE(row, last);
    EXPECT_LE(row, 21);
    last = row;
  }
  // Steps of 7 stop at 29995, whose 20.9965 still rounds to the last row.
  EXPECT_EQ(last, 21);
}

}  // namespace
}  // namespace orvela::platform::term
