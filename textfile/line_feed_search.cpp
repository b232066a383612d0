// The search for the next line feed, for the workers that measure a file's
// lines from a segment's first byte on: in the mapping where SkipLines reads
// one, so that the bytes are not copied into the window for it, and in the
// read window otherwise.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/mapped_reading.h"
#include "textfile/tsm_stdio_file.h"

namespace {

// Whether the cs bytes at p are a line feed.
bool IsLf(const BYTE* p, std::size_t cs) { return cs == 1 ? p[0] == 0x0A : (p[0] == 0x0A && p[1] == 0); }

// Where the first line feed in [from, to) of the bytes is (to for none).
std::size_t FirstLf(const BYTE* bytes, std::size_t from, std::size_t to, std::size_t cs) {
  if (cs == 1) {
    const void* lf = std::memchr(bytes + from, 0x0A, to - from);
    return lf ? static_cast<std::size_t>(static_cast<const BYTE*>(lf) - bytes) : to;
  }
  for (std::size_t i = from; i + 2 <= to; i += 2)
    if (IsLf(bytes + i, 2)) return i;
  return to;
}

// A search of mapped bytes, run under the fault guard.
struct MappedSearch {
  const BYTE* bytes;
  std::size_t from, to;  // offsets in the mapping, whole units
  std::size_t cs;
  std::size_t page;      // the mapping's page size
  std::size_t span;      // the mapped pages' bytes
  std::size_t at;        // the line feed found, or to
  bool searched;         // at is final
  bool lastPage;         // the search ended in the last page mapped
};

// As the mapped scan of SkipLines does: a file cut short inside the last
// page searched reads as zeros there, which hold no line feed; a search
// that found none touches the page after it, where such a cut faults, so
// that the file's length is asked.
void SearchMapped(void* context) {
  MappedSearch& s = *static_cast<MappedSearch*>(context);
  s.at = FirstLf(s.bytes, s.from, s.to, s.cs);
  s.searched = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (s.at < s.to) return;  // a line feed is never a byte the file does not hold
  const std::size_t next = (s.to + s.page - 1) / s.page * s.page;
  if (next < s.span)
    (void)*static_cast<const volatile BYTE*>(s.bytes + next);
  else
    s.lastPage = true;
}

}  // namespace

CTSMStdioFile::LineFeedSearch CTSMStdioFile::FindLineFeed(ULONGLONG pos, ULONGLONG end) {
  const std::size_t cs = orvela::textfile::CharSize(Encoding());
  const ULONGLONG windowEnd = m_windowPos + m_nWindowBytes;
  // Bytes the window holds already cost nothing more; otherwise the mapping
  // at pos (a page's start is a unit's start only at an even position).
  const bool inWindow = m_nWindowBytes != 0 && pos >= m_windowPos && windowEnd - pos >= cs;
  const orvela::platform::FileMapping* const mapping = inWindow || (cs == 2 && pos % 2 != 0) ? nullptr : MappingAt(pos);
  if (mapping) {
    MappedSearch s;
    s.bytes = mapping->Data();
    s.from = static_cast<std::size_t>(pos - mapping->Offset());
    const std::size_t limit = static_cast<std::size_t>(std::min<ULONGLONG>(end - mapping->Offset(), mapping->Length()));
    s.to = s.from + (limit - s.from) / cs * cs;
    s.cs = cs;
    s.page = orvela::platform::MappingPageSize();
    s.span = mapping->PageSpan();
    s.at = s.to;
    s.searched = false;
    s.lastPage = false;
    if (s.to > s.from) {
      const bool completed = orvela::platform::RunGuarded(s.bytes, s.span, SearchMapped, &s);
      const ULONGLONG stopped = mapping->Offset() + s.to;
      // A fault in the search, or no line feed up to where the file may
      // now end: the window reads it as it is now.
      if (s.searched && (s.at < s.to || (completed && !s.lastPage) || StillHolds(stopped))) {
        const bool found = s.at < s.to;
        return {found ? mapping->Offset() + s.at + cs : stopped, found, false};
      }
      StopMapping();
    }
  }
  std::size_t available = 0;
  const BYTE* bytes = ScanBytesAt(pos, cs, available);
  if (!bytes || available < cs) return {pos, false, true};
  const std::size_t span = static_cast<std::size_t>(std::min<ULONGLONG>(available, end - pos)) / cs * cs;
  const std::size_t at = FirstLf(bytes, 0, span, cs);
  return {at < span ? pos + at + cs : pos + span, at < span, false};
}
