// The line numbers of the rows on screen, the gutter's width and the status
// line: where one is in the file and what the viewer is doing.
#include <optional>
#include <string>

#include "app/orvela_app.h"
#include "viewer/orvela_view.h"

namespace {

CTSMStdioFile* File() { return static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile; }

CString Number(ULONGLONG n) { return CString::FromUtf8(std::to_string(n)); }

int Digits(ULONGLONG n) {
  int d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

}  // namespace

void COrvelaView::NumberRows() {
  const int rows = m_nVisibleRows > 0 ? m_nVisibleRows : 0;
  m_rowLine.assign(static_cast<std::size_t>(rows), 0);
  const UINT top = static_cast<UINT>(m_nTopLine);
  if (m_lineIndex.IsReserved() && rows > 0 && top < m_lineIndex.Count()) {
    const UINT n = std::min<UINT>(static_cast<UINT>(rows), m_lineIndex.Count() - top);
    m_numbers.NumbersOf(top, n, m_lineIndex.Count(), m_rowLine.data());
  }
  const std::optional<ULONGLONG> lines = LinesFoundSoFar();
  m_nGutterDigits = GutterDigits(lines);
  m_strStatus = StatusText(lines);
}

void COrvelaView::RefreshStatus() {
  if (!NumberingWanted() || !m_lineIndex.IsReserved()) return;
  const CString before = m_strStatus;
  const int digits = m_nGutterDigits;
  const std::optional<ULONGLONG> lines = LinesFoundSoFar();
  m_nGutterDigits = GutterDigits(lines);
  m_strStatus = StatusText(lines);
  if (!(before == m_strStatus) || digits != m_nGutterDigits) Invalidate(TRUE);
}

std::optional<ULONGLONG> COrvelaView::LinesFoundSoFar() {
  if (!m_lineIndex.IsReserved()) return 0;
  const UINT count = m_lineIndex.Count();
  if (m_numbers.CatchUp(count, s_nCountAtOnceBytes)) return m_numbers.LinesFound(count);
  CountLinesLater();
  return std::nullopt;
}

int COrvelaView::GutterDigits(std::optional<ULONGLONG> lines) const {
  // While the lines are being counted, the entries bound them: a line
  // number never has more digits than the count of entries.
  return Digits(lines ? *lines : m_lineIndex.Count());
}

void COrvelaView::CountLinesLater() {
  if (m_nCountTimer == 0 && m_hWnd) m_nCountTimer = SetTimer(kCountTimerEvent, kCountTimerMs, nullptr);
}

void COrvelaView::CountSlice() {
  // A paint that waits goes first, once: the screen before the count.
  if (IsInvalid() && !m_bCountGaveWay) {
    m_bCountGaveWay = TRUE;
    return;
  }
  m_bCountGaveWay = FALSE;
  bool counted = false;
  // Each step counts at least one block, so the slice ends.
  if (m_lineIndex.IsReserved() && m_numbers.Attached()) {
    const DWORD t0 = ::GetTickCount();
    while (!(counted = m_numbers.CatchUp(m_lineIndex.Count(), kCountStepBytes * m_numbers.Threads())) &&
           static_cast<DWORD>(::GetTickCount() - t0) < kCountSliceMs) {
    }
  }
  if (counted || !NumberingWanted() || !m_lineIndex.IsReserved() || !m_numbers.Attached()) {
    KillTimer(m_nCountTimer);
    m_nCountTimer = 0;
  }
  if (counted) RefreshStatus();
}

CString COrvelaView::StatusText() {
  return StatusText(m_lineIndex.IsReserved() ? m_numbers.LinesFound(m_lineIndex.Count()) : 0);
}

CString COrvelaView::StatusText(std::optional<ULONGLONG> lines) {
  CTSMStdioFile* file = File();
  CString text = m_statusHooks.source ? m_statusHooks.source() : CString();
  if (text.IsEmpty() && file) text = file->GetFileName();
  const auto add = [&text](const CString& part) {
    if (part.IsEmpty()) return;
    if (!text.IsEmpty()) text += u"  ";
    text += part;
  };
  if (!m_lineIndex.IsReserved() || !file) return text;

  const UINT top = static_cast<UINT>(m_nTopLine);
  const int rows = m_nVisibleRows;
  ULONGLONG bottom = m_nextIndexPos;  // the bytes above the screen's bottom
  if (top < m_lineIndex.Count() && rows > 0) {
    const UINT last = std::min<UINT>(m_lineIndex.Count() - 1, top + static_cast<UINT>(rows) - 1);
    // The lines found so far once they are counted; until then none.
    add(CString(u"lines ") + Number(m_numbers.LineOf(top, m_lineIndex.Count())) + CString(u"-") +
        Number(m_numbers.LineOf(last, m_lineIndex.Count())) + (lines ? CString(u" of ") + Number(*lines) : CString()));
    if (last + 1 < m_lineIndex.Count()) bottom = m_lineIndex.At(last + 1);
  } else {
    if (lines) add(Number(*lines) + CString(*lines == 1 ? u" line" : u" lines"));
    if (top < m_lineIndex.Count()) bottom = m_lineIndex.At(top);
  }
  const ULONGLONG length = file->GetLength();
  const ULONGLONG percent =
      length == 0 || bottom >= length
          ? 100
          : static_cast<ULONGLONG>(static_cast<unsigned __int128>(bottom) * 100 / length);
  add(Number(percent) + CString(u"%"));
  if ((m_nTimerId != 0 || m_bInFirstPass) && !m_bIndexAtEnd) add(CString(u"indexing"));
  if (!lines) add(CString(u"counting lines"));
  if (m_bFollow) add(CString(u"follow"));
  if (m_bFileReplaced) add(CString(u"file replaced"));
  if (file->ReadFailed()) add(CString(u"read error"));
  if (m_statusHooks.search) add(m_statusHooks.search());
  return text;
}
