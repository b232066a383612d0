#include "viewer/index_filling.h"

#include <algorithm>

namespace orvela::viewer {

namespace {

// Positions are gathered in L1-sized batches; the skipping loop wants room
// for a whole block of 64 lines to take blocks whole, so the batch is far
// larger than that.
constexpr UINT kBatchEntries = 4096;

}  // namespace

CTSMStdioFile::SkippedLines SkipLinesInto(CTSMStdioFile& file, LinePositions& index, UINT nMax,
                                          ULONGLONG nByteBudget) {
  CTSMStdioFile::SkippedLines result{0, FALSE, 0};
  ULONGLONG batch[kBatchEntries];
  const ULONGLONG begin = file.GetReadPosition();
  for (;;) {
    const UINT room = std::min(index.Capacity() - index.Count(), kBatchEntries);
    if (room == 0) break;
    // Whatever of the budget is left: a batch that fills up stops short of it.
    const ULONGLONG used = file.GetReadPosition() - begin;
    const CTSMStdioFile::SkippedLines got = file.SkipLines(nMax, batch, room, nByteBudget - used);
    result.nLines += index.Append(batch, got.nLines);
    if (got.bEndOfFile) {
      result.bEndOfFile = TRUE;
      result.endOfFilePos = got.endOfFilePos;
      break;
    }
    if (got.nLines < room || file.GetReadPosition() - begin >= nByteBudget) break;
  }
  return result;
}

}  // namespace orvela::viewer
