// The vertical scroll bar of a terminal view: one column, a track with a
// one-cell thumb.
#pragma once

namespace orvela::platform::term {

// The row of the thumb in a column of `rows` cells for a scroll range
// min..max and position pos (clamped into the range): min at the top row,
// max at the bottom row, evenly between. -1 when the column has no rows.
int ThumbRow(int min, int max, int pos, int rows);

}  // namespace orvela::platform::term
