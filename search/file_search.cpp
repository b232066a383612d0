#include "search/file_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/code_page.h"

namespace orvela::search {

namespace {

// Backward searches go through the file in blocks, each searched forward for
// its last match: the first of a few lines, as a match is often near,
// each next one twice as large, up to a megabyte.
constexpr std::uint64_t kFirstBackwardBlock = 256;
constexpr std::uint64_t kBackwardBlock = 1 << 20;

}  // namespace

FileSearch::FileSearch(CTSMStdioFile& file, const Pattern& pattern) : m_file(file), m_pattern(pattern) {
  m_needle = RawNeedle::Build(pattern.RequiredLiteral(), !pattern.CaseSensitive(), file.Encoding(),
                              file.TextCodePage());
}

std::u16string FileSearch::EntryText(const LineStarts& starts, std::uint64_t i) {
  char16_t line[kReadCapacity + 1];
  UINT length = 0;
  m_file.Seek(static_cast<LONGLONG>(starts.Position(i)), CFile::begin);
  if (!m_file.ReadString(line, kReadCapacity, length)) return {};
  return std::u16string(line, length);  // a NUL is a character of the line
}

bool FileSearch::EntryMatches(const LineStarts& starts, std::uint64_t i) {
  ++m_entriesRead;
  return m_pattern.Matches(EntryText(starts, i));
}

std::uint64_t FileSearch::EntryEnd(const LineStarts& starts, std::uint64_t i, std::uint64_t endPos) const {
  return i + 1 < starts.Count() ? starts.Position(i + 1) : endPos;
}

FileSearch::Result FileSearch::ForwardByEntries(const LineStarts& starts, std::uint64_t endPos, std::uint64_t pos,
                                                std::uint64_t budget) {
  std::uint64_t i = EntryAt(starts, pos);
  if (starts.Position(i) < pos) ++i;  // that entry was searched already
  const std::uint64_t begin = i < starts.Count() ? starts.Position(i) : endPos;
  for (; i < starts.Count() && starts.Position(i) < endPos; ++i) {
    const std::uint64_t at = starts.Position(i);
    if (at - begin >= budget && at > pos) return {Outcome::unfinished, 0, at};
    if (EntryMatches(starts, i)) return {Outcome::found, i, 0};
  }
  return {Outcome::notFound, 0, 0};
}

FileSearch::Result FileSearch::Forward(const LineStarts& starts, std::uint64_t endPos, std::uint64_t pos,
                                       std::uint64_t budget) {
  if (starts.Count() == 0 || pos >= endPos) return {Outcome::notFound, 0, 0};
  if (!m_needle) return ForwardByEntries(starts, endPos, pos, budget);
  const RawNeedle& needle = *m_needle;
  const std::size_t lookahead = needle.Lookahead();
  const std::uint64_t begin = pos;
  std::vector<unsigned char> stitch;

  // Where the bytes at a say the text must be read: the entry that holds a
  // is matched, and the scan goes on behind it.
  std::optional<std::uint64_t> found;
  auto readEntryAt = [&](std::uint64_t a) {
    const std::uint64_t i = EntryAt(starts, a);
    if (EntryMatches(starts, i)) found = i;
    else pos = EntryEnd(starts, i, endPos);
  };

  while (pos < endPos) {
    if (pos - begin >= budget && pos > begin) return {Outcome::unfinished, 0, pos};
    std::size_t available = 0;
    const unsigned char* bytes = m_file.ScanBytesAt(pos, 1, available);
    if (!bytes) break;  // the file is shorter than the index says: nothing more to see
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(available, endPos - pos));
    const bool atEnd = pos + n == endPos;

    // The starts whose lookahead lies within these bytes, by vectors.
    std::size_t from = 0;
    bool moved = false;
    if (n >= lookahead) {
      const std::size_t last = n - lookahead;
      while (from <= last) {
        const RawNeedle::Event e = needle.Scan(bytes, from, last, pos);
        if (e.stop == RawNeedle::Stop::none) {
          from = last + 1;
          break;
        }
        if (e.stop == RawNeedle::Stop::candidate && !needle.FitsAt(bytes + e.at)) {
          from = e.at + 1;
          continue;
        }
        readEntryAt(pos + e.at);  // the window is gone
        moved = true;
        break;
      }
    }
    if (found) return {Outcome::found, *found, 0};
    if (moved) continue;

    // The last starts of the bytes: with the file's end or the end of the
    // entries they stand as they are; otherwise joined to the first bytes of
    // the next window, which is then scanned from its start.
    if (atEnd) {
      const RawNeedle::Event e = needle.ScanPlainly(bytes, n, from, n - 1, pos);
      if (e.stop == RawNeedle::Stop::none) {
        pos = endPos;
        break;
      }
      readEntryAt(pos + e.at);
      if (found) return {Outcome::found, *found, 0};
      continue;
    }
    const std::uint64_t tailPos = pos + from;
    stitch.assign(bytes + from, bytes + n);
    const std::uint64_t nextPos = pos + n;
    std::size_t more = 0;
    const unsigned char* next = m_file.ScanBytesAt(nextPos, 1, more);
    more = static_cast<std::size_t>(std::min<std::uint64_t>({more, endPos - nextPos, lookahead}));
    if (next) stitch.insert(stitch.end(), next, next + more);
    const RawNeedle::Event e = needle.ScanPlainly(stitch.data(), stitch.size(), 0, n - from - 1, tailPos);
    if (e.stop == RawNeedle::Stop::none) {
      pos = nextPos;
      continue;
    }
    readEntryAt(tailPos + e.at);
    if (found) return {Outcome::found, *found, 0};
  }
  return {Outcome::notFound, 0, 0};
}

FileSearch::Result FileSearch::Backward(const LineStarts& starts, std::uint64_t endPos, std::uint64_t first,
                                        std::uint64_t end, std::uint64_t budget) {
  std::uint64_t spent = 0;
  std::uint64_t block = kFirstBackwardBlock;
  while (end > first) {
    if (spent >= budget && spent > 0) return {Outcome::unfinished, 0, end};
    const std::uint64_t top = starts.Position(end - 1);
    const std::uint64_t low = std::max(starts.Position(first), top > block ? top - block : 0);
    block = std::min(2 * block, kBackwardBlock);
    const std::uint64_t lo = std::max(first, EntryAt(starts, low));
    const std::uint64_t blockEnd = EntryEnd(starts, end - 1, endPos);
    // The block's last match: each match found, the search goes on behind it.
    std::optional<std::uint64_t> last;
    std::uint64_t pos = starts.Position(lo);
    while (pos < blockEnd) {
      const Result r = Forward(starts, blockEnd, pos, ~std::uint64_t{0});
      if (r.outcome != Outcome::found) break;
      last = r.entry;
      pos = EntryEnd(starts, r.entry, endPos);
    }
    if (last) return {Outcome::found, *last, 0};
    spent += blockEnd - starts.Position(lo);
    end = lo;
  }
  return {Outcome::notFound, 0, 0};
}

}  // namespace orvela::search
