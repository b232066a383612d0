// File line numbers for the entries of the line index. An entry is a piece
// of a line; it starts a line when it is the first entry or the unit before
// it is a line feed. The number of an entry's line is therefore one more than
// the line feeds between the first entry and it. A sparse table keeps that
// count for every kBlock-th entry; everything else is counted from the file's
// bytes on demand, at most a block's worth. No memory per line: 8 bytes per
// kBlock entries.
//
// The table is filled lazily: a number asks only for the blocks up to its
// entry, and the rest is filled in steps of a bounded number of bytes
// (CatchUp with a budget), so that a large index is counted after the first
// screen, not before it. The lines found in all the index are known once the
// table covers it.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "framework/afx_types.h"

class CLineNumbers {
 public:
  static constexpr UINT kBlock = 256;
  static constexpr ULONGLONG kWhole = std::numeric_limits<ULONGLONG>::max();
  using PositionFn = std::function<ULONGLONG(UINT entry)>;

  // fd: the viewed file, read at positions (never moves a read position);
  // unitBytes: 2 for UTF-16, else 1; position: the index's entry positions.
  void Attach(int fd, UINT unitBytes, PositionFn position);
  UINT UnitBytes() const { return m_unit; }
  bool Attached() const { return static_cast<bool>(m_position); }
  // The index was begun again from its start.
  void Reset() {
    m_table.assign(1, 0);
    m_foundFor = 0;
    m_found = 0;
  }
  // Fills the table towards the first count entries, counting about
  // budgetBytes of the file at most (whole blocks, at least one); true once
  // it covers them all.
  bool CatchUp(UINT count, ULONGLONG budgetBytes = kWhole);
  // Whether the table covers the first count entries.
  bool Covers(UINT count) const { return m_table.size() >= Blocks(count); }
  // Threads that count a long stretch of the table together, each at least
  // minBytes of it (1: the calling thread alone). The entries must not
  // change while CatchUp runs, as on the viewer's one thread they do not.
  void SetThreads(unsigned threads, ULONGLONG minBytes = kBytesPerThread) {
    m_threads = threads > 0 ? threads : 1;
    m_minBytesPerThread = minBytes > 0 ? minBytes : 1;
  }
  unsigned Threads() const { return m_threads; }
  static constexpr ULONGLONG kBytesPerThread = 8 << 20;

  // The line (from 1) that entry i belongs to; i < count.
  ULONGLONG LineOf(UINT i, UINT count);
  // Line numbers of entries first .. first + n - 1 (all below count), 0 for
  // an entry that continues a line.
  void NumbersOf(UINT first, UINT n, UINT count, ULONGLONG* out);
  // The entry that starts line n (from 1), when it is among the first count.
  // The table is filled as far as line n, no further.
  bool EntryOfLine(ULONGLONG n, UINT count, UINT& entry);
  // The lines that start among the first count entries; fills the table
  // over all of them.
  ULONGLONG LinesFound(UINT count);

  std::size_t MemoryBytes() const { return m_table.capacity() * sizeof(ULONGLONG); }

 private:
  // Line feeds in [from, to) of the file, both at unit boundaries.
  class Counter;
  static std::size_t Blocks(UINT count) { return count == 0 ? 1 : (static_cast<std::size_t>(count) - 1) / kBlock + 1; }
  ULONGLONG BlockStart(std::size_t k) const { return m_position(static_cast<UINT>(k * kBlock)); }
  // Line feeds between the first entries of blocks k - 1 and k, for k in
  // [from, to), into feeds[k - from].
  void CountBlocks(std::size_t from, std::size_t to, ULONGLONG* feeds) const;

  int m_fd = -1;
  UINT m_unit = 1;
  PositionFn m_position;
  std::vector<ULONGLONG> m_table{0};  // [k]: line feeds before entry k * kBlock
  unsigned m_threads = 1;
  ULONGLONG m_minBytesPerThread = kBytesPerThread;
  UINT m_foundFor = 0;  // LinesFound's last count and answer
  ULONGLONG m_found = 0;
};
