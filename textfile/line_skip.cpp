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
  while (result.nLines < nCapacity) {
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

bool CTSMStdioFile::SkipLineBySearch(UINT nMax, BOOL& bDelivered) {
  const long long chunk = m_chunk.GetSize();
  if (nMax < 2 || chunk < kInitialChunkSize) return false;
  const TextEncoding encoding = Encoding();
  if (encoding == TextEncoding::utf16le) {
    // While m_chunk is smaller than a whole line's request, the pieces grow
    // it; how far depends on where they fall.
    if (chunk < 2 * static_cast<long long>(nMax)) return false;
  } else if (encoding == TextEncoding::singleByte) {
    const auto& codePage = orvela::platform::SystemCodePage();
    if (!codePage.NulAndLfAreAscii() || !codePage.CrIsAscii()) return false;
  }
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
