// Filling the line index from the text file's fast path: lines are skipped
// into a small buffer of positions, which the index then takes as a block;
// or, where worker threads have measured the file, their entries are taken.
#pragma once
#include <memory>

#include "textfile/tsm_stdio_file.h"
#include "viewer/line_positions.h"
#include "viewer/parallel_index.h"

namespace orvela::viewer {

// SkipLines(nMax, ..., nByteBudget) with the index as its destination: stops
// at the end of the file, when the index is full, or after the line that
// takes the read position nByteBudget bytes or more beyond where it began.
// nLines counts the entries added.
CTSMStdioFile::SkippedLines SkipLinesInto(CTSMStdioFile& file, LinePositions& index, UINT nMax,
                                          ULONGLONG nByteBudget);

// The index's source: SkipLinesInto, or the workers' entries where they
// cover the read position. Fill gives exactly what SkipLinesInto would, and
// leaves the file's read position where it would; the workers only make it
// come sooner.
class IndexFiller {
 public:
  // Files shorter than this are measured by one thread: making the others
  // would take longer.
  static constexpr ULONGLONG kLeastBytes = 1 << 20;

  // Puts workers on the file from `from` (a line start, where the index's
  // next entry goes) to its length now, when that is long enough and
  // shape.threads is 2 or more; whatever ran before is stopped. The index
  // must outlive them.
  void Start(const CTSMStdioFile& file, UINT nMax, ULONGLONG from, LinePositions& index,
             const ParallelIndexShape& shape, ULONGLONG leastBytes = kLeastBytes);
  // Stops the workers and waits for them.
  void Stop() { m_job.reset(); }
  bool Running() const { return m_job != nullptr; }
  // Entries the workers have given since construction.
  ULONGLONG TakenFromWorkers() const { return m_fromWorkers; }

  // SkipLinesInto(file, index, nMax, nByteBudget). Workers whose next entry
  // is not where the file is read, or whose count is not the index's (it was
  // cleared), are stopped first.
  CTSMStdioFile::SkippedLines Fill(CTSMStdioFile& file, LinePositions& index, UINT nMax, ULONGLONG nByteBudget);

 private:
  std::unique_ptr<ParallelIndex> m_job;
  static constexpr ULONGLONG kLengthCheckBytes = 32 << 20;
  UINT m_count = 0;  // the index's count where the workers go on
  ULONGLONG m_nextLengthCheck = 0;  // the file's length is asked again from here on
  ULONGLONG m_fromWorkers = 0;
};

}  // namespace orvela::viewer
