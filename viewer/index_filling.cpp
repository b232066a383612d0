#include "viewer/index_filling.h"

#include <algorithm>

namespace orvela::viewer {

namespace {

// Positions are gathered in L1-sized batches; the skipping loop wants room
// for a whole block of 64 lines to take blocks whole, so the batch is far
// larger than that.
constexpr UINT kBatchEntries = 4096;

// Whether the file is now shorter than the workers saw it: what they found
// may then no longer be in it, so one thread reads what it holds now.
bool CutShort(const CTSMStdioFile& file, ULONGLONG seen) {
  try {
    return file.GetLength() < seen;
  } catch (const CFileException&) {
    return true;
  }
}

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

namespace orvela::viewer {

void IndexFiller::Start(const CTSMStdioFile& file, UINT nMax, ULONGLONG from, LinePositions& index,
                        const ParallelIndexShape& shape, ULONGLONG leastBytes) {
  m_job.reset();
  if (shape.threads < 2 || file.Spool() || file.m_hFile == CFile::hFileNull) return;
  ULONGLONG length = 0;
  try {
    length = file.GetLength();
  } catch (const CFileException&) {
    return;
  }
  if (length < from || length - from < leastBytes) return;
  m_job = ParallelIndex::Start(file, nMax, from, length, shape, &index, index.Count());
  m_count = index.Count();
  m_nextLengthCheck = from + kLengthCheckBytes;
}

CTSMStdioFile::SkippedLines IndexFiller::Fill(CTSMStdioFile& file, LinePositions& index, UINT nMax,
                                              ULONGLONG nByteBudget) {
  if (m_job && (file.GetReadPosition() != m_job->Next() || index.Count() != m_count)) m_job.reset();
  // Asking for the length at every batch would cost more than the batch: it
  // is asked again after every kLengthCheckBytes.
  if (m_job && m_job->Next() >= m_nextLengthCheck) {
    if (CutShort(file, m_job->End()))
      m_job.reset();
    else
      m_nextLengthCheck = m_job->Next() + kLengthCheckBytes;
  }
  if (!m_job) return SkipLinesInto(file, index, nMax, nByteBudget);
  const ULONGLONG from = m_job->Next();
  const ParallelIndex::Taken taken = m_job->Take(index, nByteBudget);
  const ULONGLONG next = m_job->Next();
  m_count = index.Count();
  m_fromWorkers += taken.nLines;
  if (taken.finished || taken.full) m_job.reset();
  file.MoveToMeasured(next);
  CTSMStdioFile::SkippedLines result{taken.nLines, FALSE, 0};
  const ULONGLONG used = next - from;
  if (!taken.finished || taken.full || (taken.nLines > 0 && used >= nByteBudget)) return result;
  // Beyond the workers' part, one thread goes on with what is left of the budget.
  const CTSMStdioFile::SkippedLines rest = SkipLinesInto(file, index, nMax, nByteBudget - std::min(used, nByteBudget));
  result.nLines += rest.nLines;
  result.bEndOfFile = rest.bEndOfFile;
  result.endOfFilePos = rest.endOfFilePos;
  return result;
}

}  // namespace orvela::viewer
