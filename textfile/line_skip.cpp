// Skipping lines without their text, for the line index. ReadString takes a
// line in pieces of at most m_chunk's size, and a piece's characters count
// against the capacity only once its CRs are gone. Its pieces cannot change
// where a line ends: every byte (or UTF-16 unit) that is not a CR, a NUL
// included, gives at least one character and never more than one, except
// that in UTF-8 a sequence of several bytes gives one or two. So ReadString stops
// after the LF when fewer than nMax - 1 bytes that are not CRs come before it,
// and, in text whose characters are one byte or one unit each, after the
// (nMax - 1)-th character that is not a CR otherwise. Those lines are settled
// by a search straight in the read window. Every other line takes the piece
// rules, through the same loop as ReadString.
#include <algorithm>
#include <atomic>
#include <bit>

#include "platform/code_page.h"
#include "platform/mapped_reading.h"
#include "textfile/line_scan.h"
#include "textfile/speed_ups.h"
#include "textfile/tsm_stdio_file.h"

using orvela::textfile::LineControl;
using orvela::textfile::ScanHit;
using orvela::textfile::TextEncoding;

BOOL CTSMStdioFile::SkipLine(UINT nMax) {
  PrepareSpoolRead();
  BOOL delivered = FALSE;
  if (SkipLineBySearch(nMax, delivered)) return delivered;
  UINT length = 0;
  return GatherLine(nMax, nullptr, length);
}

CTSMStdioFile::SkippedLines CTSMStdioFile::SkipLines(UINT nMax, ULONGLONG* pPositions,
                                                     UINT nCapacity, ULONGLONG nByteBudget) {
  SkippedLines result{0, FALSE, 0};
  PrepareSpoolRead();
  m_bSkipping = true;
  struct SkippingEnds {
    bool& flag;
    ~SkippingEnds() { flag = false; }
  } skippingEnds{m_bSkipping};
  const ULONGLONG begin = m_readPos;
  const ULONGLONG budgetEnd = nByteBudget > ~0ULL - begin ? ~0ULL : begin + nByteBudget;
  while (result.nLines < nCapacity) {
    // Most lines are settled in the window; the one that is not (it crosses
    // the window's end, or needs the piece rules) is taken on its own.
    // Scanned in place where the file is mapped; the read window takes
    // the rest.
    result.nLines += SkipLinesMapped(nMax, pPositions + result.nLines, nCapacity - result.nLines, budgetEnd);
    if (result.nLines == nCapacity || (result.nLines > 0 && m_readPos >= budgetEnd)) break;
    result.nLines += SkipLinesInWindow(nMax, pPositions + result.nLines, nCapacity - result.nLines, budgetEnd);
    if (result.nLines == nCapacity || (result.nLines > 0 && m_readPos >= budgetEnd)) break;
    const ULONGLONG p = m_readPos;
    if (!SkipLine(nMax)) {
      result.bEndOfFile = TRUE;
      result.endOfFilePos = p;
      break;
    }
    pPositions[result.nLines++] = p;
    if (m_readPos - begin >= nByteBudget) break;
  }
  return result;
}

bool CTSMStdioFile::SearchCanDecide(UINT nMax, TextEncoding encoding) const {
  const long long chunk = m_chunk.GetSize();
  if (nMax < 2 || chunk < kInitialChunkSize) return false;
  if (encoding == TextEncoding::utf16le) {
    // While m_chunk is smaller than a whole line's request, the pieces grow
    // it; how far depends on where they fall.
    return chunk >= 2 * static_cast<long long>(nMax);
  }
  if (encoding == TextEncoding::singleByte) {
    const auto& codePage = TextCodePage();
    return codePage.LfIsAscii() && codePage.CrIsAscii();
  }
  return true;
}

namespace {

// The lines of one read window that a search settles, for SkipLinesInWindow.
struct WindowLines {
  const BYTE* bytes;     // the window
  std::size_t end;       // its valid bytes (whole units)
  ULONGLONG base;        // the file position of bytes[0]
  std::size_t limit;     // characters of a line, CRs not counted
  ULONGLONG* positions;
  UINT room;
  ULONGLONG budgetEnd;
};

// The block marks by vectors of 16 bytes (SSE2, or one byte at a time
// without it) and of 32 bytes (AVX2).
struct MarkBy16 {
  template <std::size_t kCs>
  static orvela::textfile::BlockMarks Mark(const BYTE* p) {
    return kCs == 2 ? orvela::textfile::MarkBlockUnits(p) : orvela::textfile::MarkBlockBytes(p);
  }
  // The lowest set bit's index, 64 for none; x without its lowest set bit.
  static std::uint64_t Lowest(std::uint64_t x) { return static_cast<std::uint64_t>(std::countr_zero(x)); }
  static std::uint64_t DropLowest(std::uint64_t x) { return x & (x - 1); }
  static std::uint64_t Count(std::uint64_t x) { return static_cast<std::uint64_t>(std::popcount(x)); }
};

#if defined(ORVELA_HAVE_AVX2_PATH)
#define ORVELA_AVX2_TARGET gnu::target("avx2,bmi,bmi2,popcnt")
// The bit instructions keep the loop free of branches on the number of LFs.
struct MarkBy32 {
  template <std::size_t kCs>
  [[ORVELA_AVX2_TARGET]] static orvela::textfile::BlockMarks Mark(const BYTE* p) {
    return kCs == 2 ? orvela::textfile::MarkBlockUnitsAvx2(p) : orvela::textfile::MarkBlockBytesAvx2(p);
  }
  [[ORVELA_AVX2_TARGET]] static std::uint64_t Lowest(std::uint64_t x) { return _tzcnt_u64(x); }
  [[ORVELA_AVX2_TARGET]] static std::uint64_t DropLowest(std::uint64_t x) { return _blsr_u64(x); }
  [[ORVELA_AVX2_TARGET]] static std::uint64_t Count(std::uint64_t x) {
    return static_cast<std::uint64_t>(_mm_popcnt_u64(x));
  }
};

// Marks by one 64-byte compare each (AVX-512), the bits as with AVX2.
#define ORVELA_AVX512_TARGET gnu::target("avx2,avx512f,avx512bw,bmi,bmi2,popcnt")
struct MarkBy64 : MarkBy32 {
  template <std::size_t kCs>
  [[ORVELA_AVX512_TARGET]] static orvela::textfile::BlockMarks Mark(const BYTE* p) {
    return kCs == 2 ? orvela::textfile::MarkBlockUnitsAvx512(p) : orvela::textfile::MarkBlockBytesAvx512(p);
  }
};
#endif

// The marks of the block at w + block, of which only the bytes below end count.
template <std::size_t kCs, class Marker>
inline orvela::textfile::BlockMarks MarkBlock(const BYTE* w, std::size_t block, std::size_t end) {
  orvela::textfile::BlockMarks m = Marker::template Mark<kCs>(w + block);
  if (end - block < 64) {
    const std::uint64_t valid = (std::uint64_t{1} << (end - block)) - 1;
    m.lf &= valid;
  }
  return m;
}

// Takes whole blocks from `block` on while every line in them ends at its
// LF fewer than limitBytes bytes after the line's start: while the block
// ends within limitBytes of the start of the line it begins in (the lines
// that start inside it are shorter than a block). Stops before wholeEnd and
// while room for one block's entries is left; returns with `marks` holding
// the marks of the block it stopped at, when that lies below end.
//
// The start of the line being measured is kept in *out, the entry it will
// take once its LF comes, and not in a register: each block writes an entry
// after each of its LFs, and the one after the last LF becomes the new *out.
// So nothing in the loop depends on whether a block has an LF, and no
// branch on it is mispredicted (a block of lines of 20 to 120 bytes has none
// a third of the time); a register chosen by masks instead was slower. The
// blocks that the room and wholeEnd allow are counted beforehand, so that
// the loop tests one bound.
template <std::size_t kCs, class Marker>
[[gnu::always_inline]] inline void TakeWholeBlocks(const BYTE* w, std::size_t end, std::size_t wholeEnd,
                                                   ULONGLONG base, std::size_t limitBytes, std::size_t& blockInOut,
                                                   std::size_t& lineInOut, ULONGLONG*& outInOut,
                                                   const ULONGLONG* outEnd,
                                                   orvela::textfile::BlockMarks& marks) {
  ULONGLONG* out = outInOut;
  if (outEnd - out <= 64) return;
  std::size_t block = blockInOut;
  std::uint64_t lfs = marks.lf;
  *out = base + lineInOut;
  for (;;) {
    // Each block adds at most 64 entries and needs room for 65.
    const std::size_t byRoom = static_cast<std::size_t>(outEnd - out - 1) / 64;
    const std::size_t byEnd = wholeEnd >= block + 64 ? (wholeEnd - block) / 64 : 0;
    const std::size_t stop = block + 64 * std::min(byRoom, byEnd);
    if (stop == block) break;
    for (;;) {
      if (base + block + 64 - *out > limitBytes) goto done;
      // Every LF ends a line and starts the next. The first two entries are
      // written whether or not there are so many LFs; only those that exist
      // are kept.
      const ULONGLONG next = base + block + kCs;
      std::uint64_t bits = lfs;
      out[1] = next + Marker::Lowest(bits);
      bits = Marker::DropLowest(bits);
      out[2] = next + Marker::Lowest(bits);
      bits = Marker::DropLowest(bits);
      for (int i = 3; bits != 0; ++i) {
        out[i] = next + Marker::Lowest(bits);
        bits = Marker::DropLowest(bits);
      }
      out += Marker::Count(lfs);
      block += 64;
      if (block == stop) break;
      lfs = Marker::template Mark<kCs>(w + block).lf;  // below wholeEnd: the whole block counts
    }
    if (block >= end) break;
    lfs = MarkBlock<kCs, Marker>(w, block, end).lf;
  }
done:
  marks.lf = lfs;
  blockInOut = block;
  lineInOut = static_cast<std::size_t>(*out - base);
  outInOut = out;
}

// Whether a line of more than limitBytes bytes, from lineStart, ends after
// the first limitBytes: when they hold no CR, and in UTF-8 only ASCII, so
// that each is one character.
template <std::size_t kCs, bool kUtf8>
inline bool CutsAtCapacity(const BYTE* lineStart, std::size_t limitBytes) {
  if (kCs == 2) return !orvela::textfile::HasCrUnit(lineStart, limitBytes / 2);
  return !orvela::textfile::HasCrOrHighByte(lineStart, limitBytes, kUtf8);
}

// Where the piece of a long line that starts at `line` (a window offset)
// ends, by searches for LF and CR from there: after its LF when that comes
// fewer than limitBytes bytes on, whatever CRs come before it; else after
// limitBytes bytes when CutsAtCapacity says so. next is 0 when the window
// ends first, or the piece rules must decide.
struct LongLinePiece {
  std::size_t next;
  bool endsAtLf;
};

template <std::size_t kCs, bool kUtf8>
inline LongLinePiece SearchLongLinePiece(const BYTE* w, std::size_t line, std::size_t end, std::size_t limitBytes) {
  const std::size_t n = std::min(end - line, limitBytes);
  std::size_t at = 0;
  bool cr = false;
  for (;;) {
    const ScanHit hit = kCs == 2 ? orvela::textfile::FindLineControlUnit(w + line + at, (n - at) / 2)
                                 : orvela::textfile::FindLineControlByte(w + line + at, n - at);
    at += hit.index * kCs;
    if (hit.control == LineControl::lf) return {line + at + kCs, true};
    if (hit.control == LineControl::none) break;
    cr = true;  // the line may still end at an LF within reach
    at += kCs;
  }
  if (n < limitBytes || cr) return {0, false};
  if (kUtf8 && orvela::textfile::HasCrOrHighByte(w + line, limitBytes, true)) return {0, false};
  return {line + limitBytes, false};
}

// Settles lines from `line` (a window offset) on; returns how many, and
// leaves `line` at the start of the first line not taken. A line whose LF
// comes fewer than limitBytes bytes after its start ends there, whatever
// CRs or sequences it holds; a longer one ends after limitBytes bytes when
// CutsAtCapacity says so; any other long line is left to the piece rules. Few variables are live in the loop, so that all of them stay
// in registers.
template <std::size_t kCs, bool kUtf8, class Marker>
inline UINT SettleLinesBy(const WindowLines& in, std::size_t& lineInOut) {
  const BYTE* const w = in.bytes;
  const std::size_t end = in.end;
  const ULONGLONG base = in.base;
  const std::size_t limitBytes = in.limit * kCs;
  ULONGLONG* out = in.positions;
  ULONGLONG* const outEnd = in.positions + in.room;
  // The budget as a window offset: a line that ends at or beyond it is the last.
  const std::size_t budgetLine = in.budgetEnd <= base         ? 0
                                 : in.budgetEnd - base < end ? static_cast<std::size_t>(in.budgetEnd - base)
                                                             : end + 1;
  // Blocks that lie wholly below the budget, the window's end and the room
  // left for entries (a block full of LFs, and one to spare) are taken whole
  // while their first LF is close enough to the line's start.
  const std::size_t wholeEnd = std::min(end, budgetLine == 0 ? 0 : budgetLine - 1);
  const bool wholeBlocks = limitBytes >= 64 && orvela::textfile::WholeBlocksOn();
  std::size_t line = lineInOut;
  bool stop = false;
  while (!stop && line < end) {
    std::size_t block = line & ~std::size_t{63};
    orvela::textfile::BlockMarks marks = MarkBlock<kCs, Marker>(w, block, end);
    const std::uint64_t before = (std::uint64_t{1} << (line - block)) - 1;
    marks.lf &= ~before;
    bool longLine = false;
    for (;;) {
      if (wholeBlocks) {
        TakeWholeBlocks<kCs, Marker>(w, end, wholeEnd, base, limitBytes, block, line, out, outEnd, marks);
        if (block >= end) {
          stop = true;
          break;
        }
        // The capacity comes before this block ends: the line is settled by
        // searches from its start.
        if (block + 64 - line > limitBytes) {
          longLine = true;
          break;
        }
      }
      // One mark at a time.
      for (std::uint64_t events = marks.lf; events != 0;) {
        const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(events));
        if (at - line >= limitBytes) {
          // The capacity is reached before this mark.
          if (!CutsAtCapacity<kCs, kUtf8>(w + line, limitBytes)) {
            stop = true;
            break;
          }
          *out++ = base + line;
          line += limitBytes;
          if (out == outEnd || line >= budgetLine) {
            stop = true;
            break;
          }
          continue;
        }
        *out++ = base + line;
        line = at + kCs;
        events &= events - 1;
        if (out == outEnd || line >= budgetLine) {
          stop = true;
          break;
        }
      }
      if (stop) break;
      block += 64;
      if (block < end) {
        marks = MarkBlock<kCs, Marker>(w, block, end);
        continue;
      }
      // The window ends inside the line, which may still reach the capacity.
      while (end - line >= limitBytes && CutsAtCapacity<kCs, kUtf8>(w + line, limitBytes)) {
        *out++ = base + line;
        line += limitBytes;
        if (out == outEnd || line >= budgetLine) break;
      }
      stop = true;
      break;
    }
    // A long line, piece after piece, until one ends at its LF (and the
    // blocks take over again) or the rules must.
    while (longLine) {
      const LongLinePiece piece = SearchLongLinePiece<kCs, kUtf8>(w, line, end, limitBytes);
      if (piece.next == 0) {
        stop = true;
        break;
      }
      *out++ = base + line;
      line = piece.next;
      if (out == outEnd || line >= budgetLine) {
        stop = true;
        break;
      }
      longLine = !piece.endsAtLf;
    }
  }
  lineInOut = line;
  return static_cast<UINT>(out - in.positions);
}

// Flattened: the marks of each block are computed inside the loop.
template <std::size_t kCs, bool kUtf8>
[[gnu::flatten]] UINT SettleLinesBy16(const WindowLines& in, std::size_t& line) {
  return SettleLinesBy<kCs, kUtf8, MarkBy16>(in, line);
}

#if defined(ORVELA_HAVE_AVX2_PATH)
template <std::size_t kCs, bool kUtf8>
[[ORVELA_AVX2_TARGET, gnu::flatten]] UINT SettleLinesBy32(const WindowLines& in, std::size_t& line) {
  return SettleLinesBy<kCs, kUtf8, MarkBy32>(in, line);
}

template <std::size_t kCs, bool kUtf8>
[[ORVELA_AVX512_TARGET, gnu::flatten]] UINT SettleLinesBy64(const WindowLines& in, std::size_t& line) {
  return SettleLinesBy<kCs, kUtf8, MarkBy64>(in, line);
}
#endif

template <std::size_t kCs, bool kUtf8>
UINT SettleLines(const WindowLines& in, std::size_t& line) {
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (orvela::textfile::HaveAvx512()) return SettleLinesBy64<kCs, kUtf8>(in, line);
  if (orvela::textfile::HaveAvx2()) return SettleLinesBy32<kCs, kUtf8>(in, line);
#endif
  return SettleLinesBy16<kCs, kUtf8>(in, line);
}

UINT SettleLinesIn(TextEncoding encoding, const WindowLines& in, std::size_t& line) {
  if (encoding == TextEncoding::utf16le) return SettleLines<2, false>(in, line);
  if (encoding == TextEncoding::utf8) return SettleLines<1, true>(in, line);
  return SettleLines<1, false>(in, line);
}

// A scan of mapped bytes, run under the fault guard: it reads the mapping
// and writes only the positions and these fields.
struct MappedScan {
  WindowLines in;
  TextEncoding encoding;
  std::size_t page;     // the mapping's page size
  std::size_t span;     // the mapped pages' bytes
  std::size_t line;
  UINT lines;
  bool settled;         // lines and line are final
  bool lastPage;        // the scan ended in the last page mapped
};

// A file cut short inside the page where the scan ended reads as zeros
// there, without a fault; the page after it faults. So once the lines are
// settled, a byte of that next page is read: a fault then only says that
// the file's length must be asked.
void ScanMapped(void* context) {
  MappedScan& scan = *static_cast<MappedScan*>(context);
  scan.lines = SettleLinesIn(scan.encoding, scan.in, scan.line);
  scan.settled = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t next = (scan.line + scan.page - 1) / scan.page * scan.page;
  if (next < scan.span)
    (void)*static_cast<const volatile BYTE*>(scan.in.bytes + next);
  else
    scan.lastPage = true;
}

}  // namespace

UINT CTSMStdioFile::SkipLinesInWindow(UINT nMax, ULONGLONG* pPositions, UINT nRoom, ULONGLONG budgetEnd) {
  const TextEncoding encoding = Encoding();
  if (nRoom == 0 || !SearchCanDecide(nMax, encoding)) return 0;
  const std::size_t size = static_cast<std::size_t>(m_window.GetSize());
  if (size % 64 != 0 || m_nWindowBytes == 0 || m_readPos < m_windowPos ||
      m_readPos >= m_windowPos + m_nWindowBytes)
    return 0;
  const bool utf16 = encoding == TextEncoding::utf16le;
  // UTF-16 units are marked on their first byte, counted from the window's
  // start: the window must start on a unit of the line.
  if (utf16 && ((m_readPos - m_windowPos) & 1) && !FillWindowAt(m_readPos)) return 0;
  WindowLines in;
  in.bytes = m_window.GetData();
  // Whole units only: a last odd byte is the end of the file's business.
  in.end = utf16 ? m_nWindowBytes & ~DWORD{1} : m_nWindowBytes;
  in.base = m_windowPos;
  in.limit = nMax - 1;
  in.positions = pPositions;
  in.room = nRoom;
  in.budgetEnd = budgetEnd;
  std::size_t line = static_cast<std::size_t>(m_readPos - m_windowPos);
  const UINT n = SettleLinesIn(encoding, in, line);
  m_readPos = m_windowPos + line;
  return n;
}

UINT CTSMStdioFile::SkipLinesMapped(UINT nMax, ULONGLONG* pPositions, UINT nRoom, ULONGLONG budgetEnd) {
  if (!m_bMayMap || nRoom == 0 || !orvela::textfile::MappedScanningOn()) return 0;
  const TextEncoding encoding = Encoding();
  if (!SearchCanDecide(nMax, encoding)) return 0;
  const bool utf16 = encoding == TextEncoding::utf16le;
  // A mapping starts on a page, so an odd position in UTF-16 (only a last
  // odd byte has one) is left to the read window.
  if (utf16 && (m_readPos & 1)) return 0;
  if (!m_mapping.Covers(m_readPos) && !MapAt(m_readPos)) return 0;
  MappedScan scan;
  scan.in.bytes = m_mapping.Data();
  scan.in.end = utf16 ? m_mapping.Length() & ~std::size_t{1} : m_mapping.Length();
  scan.in.base = m_mapping.Offset();
  scan.in.limit = nMax - 1;
  scan.in.positions = pPositions;
  scan.in.room = nRoom;
  scan.in.budgetEnd = budgetEnd;
  scan.encoding = encoding;
  scan.page = orvela::platform::MappingPageSize();
  scan.span = m_mapping.PageSpan();
  scan.line = static_cast<std::size_t>(m_readPos - m_mapping.Offset());
  scan.lines = 0;
  scan.settled = false;
  scan.lastPage = false;
  // The processor's features are looked up once, outside the guard.
  (void)orvela::textfile::HaveAvx512();
  const bool completed = orvela::platform::RunGuarded(m_mapping.Data(), scan.span, ScanMapped, &scan);
  const ULONGLONG end = m_mapping.Offset() + scan.line;
  // A fault before the lines were settled: the file was cut short while
  // mapped. One after, or a scan that ended in the last page: what the
  // scan took must still be the file's, as its length says. Otherwise the
  // read window goes on from where the scan began, as it would have.
  if (!scan.settled || ((!completed || scan.lastPage) && scan.lines > 0 && !StillHolds(end))) {
    m_mapping.Unmap();
    m_bMayMap = false;
    return 0;
  }
  m_readPos = end;
  return scan.lines;
}

bool CTSMStdioFile::SkipLineBySearch(UINT nMax, BOOL& bDelivered) {
  const TextEncoding encoding = Encoding();
  if (!SearchCanDecide(nMax, encoding)) return false;
  const bool utf8 = encoding == TextEncoding::utf8;
  const std::size_t cs = orvela::textfile::CharSize(encoding);
  const std::size_t limit = nMax - 1;  // characters, CRs not counted
  ULONGLONG pos = m_readPos;
  std::size_t count = 0;   // bytes or units so far, CRs not counted
  bool multiByte = false;  // UTF-8: a byte of a longer sequence so far
  for (;;) {
    std::size_t available = 0;
    const BYTE* bytes = WindowBytesAt(pos, cs, available);
    if (available < cs) {
      // The end of the file. A last odd byte of UTF-16 is consumed, as the
      // piece that delivers it consumes it.
      m_readPos = pos + available;
      bDelivered = count > 0 ? TRUE : FALSE;
      return true;
    }
    const std::size_t span = std::min(available / cs, limit - count);
    const ScanHit hit = cs == 2 ? orvela::textfile::FindLineControlUnit(bytes, span)
                                : orvela::textfile::FindLineControlByte(bytes, span);
    if (utf8 && !multiByte) multiByte = orvela::textfile::HasCrOrHighByte(bytes, hit.index, true);
    count += hit.index;
    pos += hit.index * cs;
    switch (hit.control) {
      case LineControl::none:
        if (count < limit) continue;  // the window ran out first
        // The capacity is reached: after these bytes only if each was one
        // character.
        if (multiByte) return false;
        m_readPos = pos;
        bDelivered = TRUE;
        return true;
      case LineControl::lf:
        m_readPos = pos + cs;
        bDelivered = TRUE;
        return true;
      case LineControl::cr:
        pos += cs;
        continue;
    }
  }
}

const BYTE* CTSMStdioFile::ScanBytesAt(ULONGLONG pos, std::size_t minBytes, std::size_t& available) {
  const bool skipping = m_bSkipping;
  m_bSkipping = true;
  const BYTE* bytes = WindowBytesAt(pos, minBytes, available);
  m_bSkipping = skipping;
  return bytes;
}

const BYTE* CTSMStdioFile::WindowBytesAt(ULONGLONG pos, std::size_t minBytes, std::size_t& available) {
  // As ReadBytes does: whatever the window lacks is fetched afresh, so a
  // file that grows is seen to grow.
  if (m_nWindowBytes == 0 || pos < m_windowPos || pos + minBytes > m_windowPos + m_nWindowBytes) {
    if (!FillWindowAt(pos)) {
      available = 0;
      return nullptr;
    }
  }
  available = static_cast<std::size_t>(m_windowPos + m_nWindowBytes - pos);
  return m_window.GetData() + (pos - m_windowPos);
}
