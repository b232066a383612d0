// The line index's fast path: an operation of CTSMStdioFile that advances the
// read position exactly as ReadString(buffer, nMax) would, and reports the
// same end of file, without producing the text. The line-reading fuzz target
// runs it on a second file object beside every buffer-form ReadString and
// requires the same positions and the same end of file.
#pragma once
#include "textfile/tsm_stdio_file.h"

namespace orvela::fuzz {

inline constexpr bool kHasFastIndexPath = true;

// True when a line (or a piece of one) was passed over, false at the end of
// the file, as ReadString(buffer, nMax) returns its buffer or null.
inline bool AdvanceWithoutText(CTSMStdioFile& file, UINT nMax) {
  return file.SkipLine(nMax) != FALSE;
}

}  // namespace orvela::fuzz
