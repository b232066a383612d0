// Skipping lines without their text, for the line index. ReadString takes a
// line in pieces of at most m_chunk's size, and a piece's characters count
// against the capacity only once its CRs are gone. Where a line has no NUL
// and its characters are one byte or one unit each, the pieces cannot change
// where the line ends: ReadString stops after the LF, or after the
// (nMax - 1)-th character that is not a CR, or at the end of the file, however
// the pieces fall. Those lines are settled by a search straight in the read
// window. Every other line takes the piece rules, through the same loop as
// ReadString.
#include <algorithm>

#include "platform/code_page.h"
#include "textfile/line_scan.h"
#include "textfile/tsm_stdio_file.h"

using orvela::textfile::LineControl;
using orvela::textfile::ScanHit;
using orvela::textfile::TextEncoding;

BOOL CTSMStdioFile::SkipLine(UINT nMax) {
  BOOL delivered = FALSE;
  if (SkipLineBySearch(nMax, delivered)) return delivered;
  return GatherLine(nMax, nullptr);
}

CTSMStdioFile::SkippedLines CTSMStdioFile::SkipLines(UINT nMax, ULONGLONG* pPositions,
                                                     UINT nCapacity, ULONGLONG nByteBudget) {
  SkippedLines result{0, FALSE, 0};
  const ULONGLONG begin = m_readPos;
  const ULONGLONG budgetEnd = nByteBudget > ~0ULL - begin ? ~0ULL : begin + nByteBudget;
  while (result.nLines < nCapacity) {
    // Most lines are settled in the window; the one that is not (it crosses
    // the window's end, or needs the piece rules) is taken on its own.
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
    const auto& codePage = orvela::platform::SystemCodePage();
    return codePage.NulAndLfAreAscii() && codePage.CrIsAscii();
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
  std::size_t firstPiece;  // UTF-8: bytes of a line's first piece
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
};

#if defined(ORVELA_HAVE_AVX2_PATH)
struct MarkBy32 {
  template <std::size_t kCs>
  [[gnu::target("avx2")]] static orvela::textfile::BlockMarks Mark(const BYTE* p) {
    return kCs == 2 ? orvela::textfile::MarkBlockUnitsAvx2(p) : orvela::textfile::MarkBlockBytesAvx2(p);
  }
};
#endif

template <std::size_t kCs, bool kUtf8, class Marker>
inline orvela::textfile::BlockMarks MarkBlock(const BYTE* w, std::size_t block,
                                                                    std::size_t end) {
  orvela::textfile::BlockMarks m = Marker::template Mark<kCs>(w + block);
  if (!kUtf8) m.high = 0;
  if (end - block < 64) {
    const std::uint64_t valid = (std::uint64_t{1} << (end - block)) - 1;
    m.controls &= valid;
    m.high &= valid;
  }
  return m;
}

// Settles lines from `line` (a window offset) on; returns how many, and
// leaves `line` at the start of the first line not taken. Few variables are
// live in the loop, so that all of them stay in registers.
template <std::size_t kCs, bool kUtf8, class Marker>
inline UINT SettleLinesBy(const WindowLines& in, std::size_t& lineInOut) {
  const BYTE* const w = in.bytes;
  const std::size_t end = in.end;
  const ULONGLONG base = in.base;
  const std::size_t limitBytes = in.limit * kCs;  // a line without CRs ends here at the latest
  const std::size_t firstPiece = in.firstPiece;
  ULONGLONG* out = in.positions;
  ULONGLONG* const outEnd = in.positions + in.room;
  // The budget as a window offset: a line that ends at or beyond it is the last.
  const std::size_t budgetLine = in.budgetEnd <= base         ? 0
                                 : in.budgetEnd - base < end ? static_cast<std::size_t>(in.budgetEnd - base)
                                                             : end + 1;
  std::size_t line = lineInOut;
  std::size_t crBytes = 0;     // bytes of the CRs since the line's start
  std::uint64_t highMask = ~std::uint64_t{0};  // 0 once UTF-8 beyond ASCII was met in the line
  std::size_t block = line & ~std::size_t{63};
  orvela::textfile::BlockMarks marks = MarkBlock<kCs, kUtf8, Marker>(w, block, end);
  const std::uint64_t before = (std::uint64_t{1} << (line - block)) - 1;
  marks.controls &= ~before;
  marks.high &= ~before;
  for (;;) {
    const std::uint64_t events = marks.controls | (marks.high & highMask);
    if (events == 0) {
      block += 64;
      if (block < end) {
        marks = MarkBlock<kCs, kUtf8, Marker>(w, block, end);
        continue;
      }
      // The window ends inside the line. Without CRs, and in ASCII, the
      // line still ends where its characters reach the capacity.
      while (crBytes == 0 && highMask != 0 && end - line >= limitBytes) {
        *out++ = base + line;
        line += limitBytes;
        if (out == outEnd || line >= budgetLine) break;
      }
      break;
    }
    const std::size_t at = block + static_cast<std::size_t>(__builtin_ctzll(events));
    if (kUtf8 && highMask == 0) {
      if (at - line >= firstPiece) break;  // the LF is not in the first piece
    } else if (at - line - crBytes >= limitBytes) {
      // The capacity is reached before this mark; where, only CRs can shift.
      if (crBytes != 0) break;
      *out++ = base + line;
      line += limitBytes;
      if (out == outEnd || line >= budgetLine) break;
      continue;
    }
    const unsigned c = kCs == 2 ? static_cast<unsigned>(w[at] | (w[at + 1] << 8)) : w[at];
    if (c == 0x00) break;
    const std::uint64_t through = (std::uint64_t{2} << (at - block)) - 1;
    marks.controls &= ~through;
    marks.high &= ~through;
    if (c == 0x0A) {
      *out++ = base + line;
      line = at + kCs;
      crBytes = 0;
      highMask = ~std::uint64_t{0};
      if (out == outEnd || line >= budgetLine) break;
    } else if (c == 0x0D) {
      crBytes += kCs;
    } else {
      // UTF-8: a sequence begins; only the first piece can settle the line now.
      highMask = 0;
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
[[gnu::target("avx2"), gnu::flatten]] UINT SettleLinesBy32(const WindowLines& in, std::size_t& line) {
  return SettleLinesBy<kCs, kUtf8, MarkBy32>(in, line);
}
#endif

template <std::size_t kCs, bool kUtf8>
UINT SettleLines(const WindowLines& in, std::size_t& line) {
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (orvela::textfile::HaveAvx2()) return SettleLinesBy32<kCs, kUtf8>(in, line);
#endif
  return SettleLinesBy16<kCs, kUtf8>(in, line);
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
  in.firstPiece = static_cast<std::size_t>(std::min<long long>(nMax, m_chunk.GetSize())) - 1;
  in.positions = pPositions;
  in.room = nRoom;
  in.budgetEnd = budgetEnd;
  std::size_t line = static_cast<std::size_t>(m_readPos - m_windowPos);
  UINT n = 0;
  if (utf16)
    n = SettleLines<2, false>(in, line);
  else if (encoding == TextEncoding::utf8)
    n = SettleLines<1, true>(in, line);
  else
    n = SettleLines<1, false>(in, line);
  m_readPos = m_windowPos + line;
  return n;
}

bool CTSMStdioFile::SkipLineBySearch(UINT nMax, BOOL& bDelivered) {
  const TextEncoding encoding = Encoding();
  if (!SearchCanDecide(nMax, encoding)) return false;
  const bool utf8 = encoding == TextEncoding::utf8;
  const std::size_t cs = orvela::textfile::CharSize(encoding);
  const std::size_t limit = nMax - 1;  // characters, CRs not counted
  const ULONGLONG start = m_readPos;
  ULONGLONG pos = start;
  std::size_t count = 0;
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
                                : orvela::textfile::FindLineControlByte(bytes, span, utf8);
    count += hit.index;
    pos += hit.index * cs;
    switch (hit.control) {
      case LineControl::none:
        if (count < limit) continue;  // the window ran out first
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
      case LineControl::nul:
        return false;
      case LineControl::high:
        if (!SkipLineInFirstPiece(nMax, start, pos)) return false;
        bDelivered = TRUE;
        return true;
    }
  }
}

bool CTSMStdioFile::SkipLineInFirstPiece(UINT nMax, ULONGLONG start, ULONGLONG from) {
  // A UTF-8 sequence may count as one or two characters, or be cut off by
  // the end of a piece and left for the next. Neither matters when the
  // line's LF lies in its first piece: that piece ends the line.
  const std::size_t ask = static_cast<std::size_t>(std::min<long long>(nMax, m_chunk.GetSize())) - 1;
  const std::size_t before = static_cast<std::size_t>(from - start);  // no NUL or LF among them
  if (before >= ask) return false;
  const std::size_t rest = ask - before;
  if (rest > static_cast<std::size_t>(m_window.GetSize())) return false;
  std::size_t available = 0;
  const BYTE* bytes = WindowBytesAt(from, rest, available);
  const ScanHit hit = orvela::textfile::FindNulOrLfByte(bytes, std::min(available, rest));
  if (hit.control != LineControl::lf) return false;
  m_readPos = from + hit.index + 1;
  return true;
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
