// When the next indexing tick falls due in follow mode. A line written just
// after a tick has read to the end of the file waits for the next tick and
// for that tick's own work; for it to be on screen within one interval, the
// next tick is due an interval after the moment this one met the end, less
// what this one took (the next takes about as long) and a tenth of the
// interval for painting and the clock's jitter. A tick that could not reach
// the end is behind the writer, and the next one comes as soon as the
// timer's least interval allows, after the user's waiting input.
#pragma once
#include <algorithm>
#include <optional>

#include "framework/afx_types.h"

namespace orvela::viewer {

inline constexpr UINT kLeastFollowTickMs = 10;

// Milliseconds from `handled` (the end of this tick's handling) to the next
// tick; started is when this tick began, metEnd when its indexing met the
// end of the file, if it did. Tick counts may wrap.
inline UINT NextFollowTickMs(UINT intervalMs, DWORD started, std::optional<DWORD> metEnd, DWORD handled) {
  if (!metEnd) return kLeastFollowTickMs;
  const long long took = static_cast<DWORD>(handled - started);
  const long long sinceEnd = static_cast<DWORD>(handled - *metEnd);
  const long long delay = static_cast<long long>(intervalMs) - intervalMs / 10 - took - sinceEnd;
  return static_cast<UINT>(std::clamp<long long>(delay, kLeastFollowTickMs, std::max(intervalMs, kLeastFollowTickMs)));
}

}  // namespace orvela::viewer
