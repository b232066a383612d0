// Filling the line index from the text file's fast path: lines are skipped
// into a small buffer of positions, which the index then takes as a block.
#pragma once
#include "textfile/tsm_stdio_file.h"
#include "viewer/line_positions.h"

namespace orvela::viewer {

// SkipLines(nMax, ..., nByteBudget) with the index as its destination: stops
// at the end of the file, when the index is full, or after the line that
// takes the read position nByteBudget bytes or more beyond where it began.
// nLines counts the entries added.
CTSMStdioFile::SkippedLines SkipLinesInto(CTSMStdioFile& file, LinePositions& index, UINT nMax,
                                          ULONGLONG nByteBudget);

}  // namespace orvela::viewer
