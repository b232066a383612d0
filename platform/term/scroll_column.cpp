/*
 * Maps a scroll position to a row in integers.
 */
#include "platform/term/scroll_column.h"

#include <algorithm>

namespace orvela::platform::term {

int ThumbRow(int min, int max, int pos, int rows) {
  if (rows <= 0) return -1;
  if (max <= min || rows == 1) return 0;
  long long span = static_cast<long long>(max) - min;
  long long offset = static_cast<long long>(std::clamp(pos, min, max)) - min;
  // Rounded to the nearest row.
  return static_cast<int>((offset * (rows - 1) * 2 + span) / (span * 2));
}

}  // namespace orvela::platform::term
