#include "viewer/line_numbers.h"

#include <algorithm>
#include <thread>

#include "platform/file_service.h"
#include "platform/thread_signals.h"
#include "textfile/line_scan.h"

namespace {

using orvela::textfile::MarkBlockBytes;
using orvela::textfile::MarkBlockUnits;

// The line feeds of p[0, n), n a whole number of units; in UTF-16 p starts
// at a unit. A vector compare per 64 bytes, so that counting a file costs
// little more than reading it.
template <orvela::textfile::BlockMarks (*Mark)(const unsigned char*)>
ULONGLONG CountWith(const unsigned char* p, std::size_t n, UINT unit) {
  ULONGLONG found = 0;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) found += static_cast<ULONGLONG>(__builtin_popcountll(Mark(p + i).lf));
  if (unit == 1) {
    found += static_cast<ULONGLONG>(std::count(p + i, p + n, static_cast<unsigned char>('\n')));
  } else {
    for (; i + 1 < n; i += 2) found += (p[i] == '\n' && p[i + 1] == 0) ? 1 : 0;
  }
  return found;
}

#if defined(ORVELA_HAVE_AVX2_PATH)
[[gnu::target("avx2,popcnt")]] ULONGLONG CountAvx2(const unsigned char* p, std::size_t n, UINT unit) {
  ULONGLONG found = 0;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const std::uint64_t marks = unit == 1 ? orvela::textfile::MarkBlockBytesAvx2(p + i).lf
                                          : orvela::textfile::MarkBlockUnitsAvx2(p + i).lf;
    found += static_cast<ULONGLONG>(__builtin_popcountll(marks));
  }
  return found + (unit == 1 ? CountWith<MarkBlockBytes>(p + i, n - i, 1) : CountWith<MarkBlockUnits>(p + i, n - i, 2));
}
#endif

ULONGLONG CountLineFeeds(const unsigned char* p, std::size_t n, UINT unit) {
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (orvela::textfile::HaveAvx2()) return CountAvx2(p, n, unit);
#endif
  return unit == 1 ? CountWith<MarkBlockBytes>(p, n, 1) : CountWith<MarkBlockUnits>(p, n, 2);
}

}  // namespace

// Counts the line feeds of the file's bytes, moving forward only, through a
// buffer of its own that reads ahead no further than limit.
class CLineNumbers::Counter {
 public:
  Counter(const CLineNumbers& owner, ULONGLONG start, ULONGLONG limit)
      : m_owner(owner), m_at(start), m_limit(limit) {}

  // Line feeds in [current, to); then to is current.
  ULONGLONG AdvanceTo(ULONGLONG to) {
    ULONGLONG found = 0;
    while (m_at < to) {
      if (m_at < m_start || m_at >= m_start + m_length) {
        if (!Fill(to)) {
          m_at = to;  // the bytes are gone (the file shrank): nothing more to count
          break;
        }
      }
      const ULONGLONG end = std::min<ULONGLONG>(to, m_start + m_length);
      found += CountLineFeeds(m_buffer.data() + (m_at - m_start), static_cast<std::size_t>(end - m_at), m_owner.m_unit);
      m_at = end;
    }
    return found;
  }

 private:
  // Reads from the current position towards the limit (and at least to
  // to), at most a chunk.
  bool Fill(ULONGLONG to) {
    const ULONGLONG until = std::max(to, m_limit);
    const std::size_t want = static_cast<std::size_t>(std::min<ULONGLONG>(kChunk, until - m_at));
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
  ULONGLONG m_limit;
  ULONGLONG m_start = 0, m_length = 0;
  std::vector<unsigned char> m_buffer;
};

void CLineNumbers::Attach(int fd, UINT unitBytes, PositionFn position) {
  m_fd = fd;
  m_unit = unitBytes == 2 ? 2 : 1;
  m_position = std::move(position);
  Reset();
}

void CLineNumbers::CountBlocks(std::size_t from, std::size_t to, ULONGLONG* feeds) const {
  Counter counter(*this, BlockStart(from - 1), BlockStart(to - 1));
  for (std::size_t k = from; k < to; ++k) feeds[k - from] = counter.AdvanceTo(BlockStart(k));
}

bool CLineNumbers::CatchUp(UINT count, ULONGLONG budgetBytes) {
  // Block k is known once its first entry, k * kBlock, is indexed.
  const std::size_t wanted = Blocks(count);
  if (m_table.size() >= wanted) return true;
  if (!m_position) return false;
  const std::size_t from = m_table.size();
  const ULONGLONG start = BlockStart(from - 1);
  // The blocks [from, to) that the budget allows: up to the first whose
  // start lies budgetBytes or more beyond start, at least one.
  std::size_t to = wanted;
  if (BlockStart(wanted - 1) - start > budgetBytes) {
    std::size_t low = from, high = wanted - 1;  // the answer lies in [low, high]
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if (BlockStart(mid) - start >= budgetBytes) high = mid;
      else low = mid + 1;
    }
    to = low + 1;
  }
  const ULONGLONG bytes = BlockStart(to - 1) - start;

  // A long stretch is cut into parts of about equal bytes, counted on
  // threads of their own (the first part on this one).
  std::vector<ULONGLONG> feeds(to - from);
  const ULONGLONG parts = std::min<ULONGLONG>({m_threads, std::max<ULONGLONG>(1, bytes / m_minBytesPerThread), to - from});
  std::vector<std::size_t> cut{from};
  for (ULONGLONG p = 1; p < parts; ++p) {
    const ULONGLONG at = start + bytes / parts * p;
    std::size_t k = cut.back() + 1;
    std::size_t high = to;
    while (k < high) {  // the first block starting at or beyond at
      const std::size_t mid = k + (high - k) / 2;
      if (BlockStart(mid) >= at) high = mid;
      else k = mid + 1;
    }
    if (k < to) cut.push_back(k);
  }
  cut.push_back(to);
  std::vector<std::thread> helpers;
  // Parts left to this thread: no thread could be made for them, or theirs
  // failed (out of memory for its buffer); this one then counts them again.
  std::vector<char> leftToUs(cut.size(), 0);
  for (std::size_t i = 1; i + 1 < cut.size(); ++i) {
    ULONGLONG* out = feeds.data() + (cut[i] - from);
    char* failed = &leftToUs[i];
    try {
      helpers.emplace_back([this, i, &cut, out, failed] {
        orvela::platform::BlockSignalsOnThisThread();
        try {
          CountBlocks(cut[i], cut[i + 1], out);
        } catch (...) {
          *failed = 1;
        }
      });
    } catch (...) {
      leftToUs[i] = 1;
    }
  }
  CountBlocks(cut[0], cut[1], feeds.data());
  for (std::thread& t : helpers) t.join();
  for (std::size_t i = 1; i + 1 < cut.size(); ++i)
    if (leftToUs[i]) CountBlocks(cut[i], cut[i + 1], feeds.data() + (cut[i] - from));

  if (m_table.capacity() < wanted) m_table.reserve(wanted);
  for (const ULONGLONG f : feeds) m_table.push_back(m_table.back() + f);
  return m_table.size() >= wanted;
}

ULONGLONG CLineNumbers::LineOf(UINT i, UINT count) {
  if (i >= count) return 0;
  CatchUp(i + 1);
  const UINT base = i / kBlock * kBlock;
  const ULONGLONG to = m_position(i);
  Counter counter(*this, m_position(base), to);
  return 1 + m_table[i / kBlock] + counter.AdvanceTo(to);
}

ULONGLONG CLineNumbers::LinesFound(UINT count) {
  if (count == 0) return 0;
  if (count != m_foundFor) {
    CatchUp(count);
    m_found = LineOf(count - 1, count);
    m_foundFor = count;
  }
  return m_found;
}

void CLineNumbers::NumbersOf(UINT first, UINT n, UINT count, ULONGLONG* out) {
  if (n == 0 || first >= count) return;
  n = std::min(n, count - first);
  // From the entry before the first, so that the first one's start is known.
  const UINT from = first > 0 ? first - 1 : 0;
  ULONGLONG line = LineOf(from, count);
  Counter counter(*this, m_position(from), m_position(first + n - 1));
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
  if (count == 0 || n == 0 || !m_position) return false;
  if (n == 1) {
    entry = 0;
    return true;
  }
  // Only as far as the block in which line n begins is known: the first
  // block whose first entry lies on line n or later.
  const ULONGLONG stepBytes = (ULONGLONG{16} << 20) * m_threads;
  while (m_table.back() < n - 1 && !CatchUp(count, stepBytes)) {
  }
  // The last block whose first entry lies on a line before n; line n starts
  // after that entry and no later than the next block's first entry.
  auto it = std::lower_bound(m_table.begin(), m_table.end(), n - 1);  // first with feeds >= n - 1
  const std::size_t k = it == m_table.begin() ? 0 : static_cast<std::size_t>(it - m_table.begin()) - 1;
  const UINT begin = static_cast<UINT>(k * kBlock);
  const UINT end = static_cast<UINT>(std::min<ULONGLONG>(static_cast<ULONGLONG>(begin) + kBlock, count - 1));
  ULONGLONG line = 1 + m_table[k];
  Counter counter(*this, m_position(begin), m_position(end));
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
