#include "viewer/line_numbers.h"

#include <algorithm>

#include "platform/file_service.h"

// Counts the line feeds of the file's bytes, moving forward only, through a
// buffer of its own.
class CLineNumbers::Counter {
 public:
  Counter(const CLineNumbers& owner, ULONGLONG start) : m_owner(owner), m_at(start) {}

  // Line feeds in [current, to); then to is current.
  ULONGLONG AdvanceTo(ULONGLONG to) {
    ULONGLONG found = 0;
    const UINT unit = m_owner.m_unit;
    while (m_at < to) {
      if (m_at < m_start || m_at >= m_start + m_length) {
        if (!Fill(to)) {
          m_at = to;  // the bytes are gone (the file shrank): nothing more to count
          break;
        }
      }
      const ULONGLONG end = std::min<ULONGLONG>(to, m_start + m_length);
      const unsigned char* p = m_buffer.data() + (m_at - m_start);
      const unsigned char* e = m_buffer.data() + (end - m_start);
      if (unit == 1) {
        found += static_cast<ULONGLONG>(std::count(p, e, static_cast<unsigned char>('\n')));
      } else {
        for (; p + 1 < e; p += 2) found += (p[0] == '\n' && p[1] == 0) ? 1 : 0;
      }
      m_at = end;
    }
    return found;
  }

 private:
  // Reads what is left up to to, at most a chunk.
  bool Fill(ULONGLONG to) {
    const std::size_t want = static_cast<std::size_t>(std::min<ULONGLONG>(kChunk, to - m_at));
    m_buffer.resize(want);
    int error = 0;
    std::size_t got = orvela::platform::ReadFileAt(m_owner.m_fd, m_buffer.data(), want, m_at, error);
    got -= got % m_owner.m_unit;
    m_start = m_at;
    m_length = got;
    return got > 0;
  }

  static constexpr std::size_t kChunk = 256 * 1024;
  const CLineNumbers& m_owner;
  ULONGLONG m_at;
  ULONGLONG m_start = 0, m_length = 0;
  std::vector<unsigned char> m_buffer;
};

void CLineNumbers::Attach(int fd, UINT unitBytes, PositionFn position) {
  m_fd = fd;
  m_unit = unitBytes == 2 ? 2 : 1;
  m_position = std::move(position);
  Reset();
}

void CLineNumbers::CatchUp(UINT count) {
  if (!m_position || count == 0) return;
  // Block k is known once its first entry, k * kBlock, is indexed.
  const std::size_t wanted = (static_cast<std::size_t>(count) - 1) / kBlock + 1;
  if (m_table.size() >= wanted) return;
  Counter counter(*this, m_position(static_cast<UINT>((m_table.size() - 1) * kBlock)));
  m_table.reserve(wanted);
  while (m_table.size() < wanted) {
    const UINT first = static_cast<UINT>(m_table.size() * kBlock);
    m_table.push_back(m_table.back() + counter.AdvanceTo(m_position(first)));
  }
}

ULONGLONG CLineNumbers::LineOf(UINT i, UINT count) {
  CatchUp(count);
  const UINT base = i / kBlock * kBlock;
  Counter counter(*this, m_position(base));
  return 1 + m_table[i / kBlock] + counter.AdvanceTo(m_position(i));
}

ULONGLONG CLineNumbers::LinesFound(UINT count) {
  if (count == 0) return 0;
  if (count != m_foundFor) {
    m_found = LineOf(count - 1, count);
    m_foundFor = count;
  }
  return m_found;
}

void CLineNumbers::NumbersOf(UINT first, UINT n, UINT count, ULONGLONG* out) {
  if (n == 0) return;
  CatchUp(count);
  // From the entry before the first, so that the first one's start is known.
  const UINT from = first > 0 ? first - 1 : 0;
  ULONGLONG line = LineOf(from, count);
  Counter counter(*this, m_position(from));
  for (UINT j = first; j < first + n; ++j) {
    if (j == 0) {
      out[0] = 1;
      continue;
    }
    const ULONGLONG feeds = counter.AdvanceTo(m_position(j));
    line += feeds;
    out[j - first] = feeds > 0 ? line : 0;
  }
}

bool CLineNumbers::EntryOfLine(ULONGLONG n, UINT count, UINT& entry) {
  if (count == 0 || n == 0) return false;
  if (n == 1) {
    entry = 0;
    return true;
  }
  CatchUp(count);
  // The last block whose first entry lies on a line before n; line n starts
  // after that entry and no later than the next block's first entry.
  auto it = std::lower_bound(m_table.begin(), m_table.end(), n - 1);  // first with feeds >= n - 1
  const std::size_t k = it == m_table.begin() ? 0 : static_cast<std::size_t>(it - m_table.begin()) - 1;
  const UINT begin = static_cast<UINT>(k * kBlock);
  const UINT end = static_cast<UINT>(std::min<ULONGLONG>(static_cast<ULONGLONG>(begin) + kBlock, count - 1));
  ULONGLONG line = 1 + m_table[k];
  Counter counter(*this, m_position(begin));
  for (UINT j = begin + 1; j <= end; ++j) {
    line += counter.AdvanceTo(m_position(j));
    if (line == n) {
      entry = j;
      return true;
    }
    if (line > n) return false;
  }
  return false;
}
