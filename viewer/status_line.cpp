// The line numbers of the rows on screen, the gutter's width and the status
// line: where one is in the file and what the viewer is doing.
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
  m_nGutterDigits = Digits(m_lineIndex.IsReserved() ? m_numbers.LinesFound(m_lineIndex.Count()) : 0);
  m_strStatus = StatusText();
}

void COrvelaView::RefreshStatus() {
  if (!NumberingWanted() || !m_lineIndex.IsReserved()) return;
  m_numbers.CatchUp(m_lineIndex.Count());
  const CString before = m_strStatus;
  const int digits = m_nGutterDigits;
  m_nGutterDigits = Digits(m_numbers.LinesFound(m_lineIndex.Count()));
  m_strStatus = StatusText();
  if (!(before == m_strStatus) || digits != m_nGutterDigits) Invalidate(TRUE);
}

CString COrvelaView::StatusText() {
  CTSMStdioFile* file = File();
  CString text = m_statusHooks.source ? m_statusHooks.source() : CString();
  if (text.IsEmpty() && file) text = file->GetFileName();
  const auto add = [&text](const CString& part) {
    if (part.IsEmpty()) return;
    if (!text.IsEmpty()) text += u"  ";
    text += part;
  };
  if (!m_lineIndex.IsReserved() || !file) return text;

  const ULONGLONG found = m_numbers.LinesFound(m_lineIndex.Count());
  const UINT top = static_cast<UINT>(m_nTopLine);
  const int rows = m_nVisibleRows;
  ULONGLONG bottom = m_nextIndexPos;  // the bytes above the screen's bottom
  if (top < m_lineIndex.Count() && rows > 0) {
    const UINT last = std::min<UINT>(m_lineIndex.Count() - 1, top + static_cast<UINT>(rows) - 1);
    add(CString(u"lines ") + Number(m_numbers.LineOf(top, m_lineIndex.Count())) + CString(u"-") +
        Number(m_numbers.LineOf(last, m_lineIndex.Count())) + CString(u" of ") + Number(found));
    if (last + 1 < m_lineIndex.Count()) bottom = m_lineIndex.At(last + 1);
  } else {
    add(Number(found) + CString(found == 1 ? u" line" : u" lines"));
    if (top < m_lineIndex.Count()) bottom = m_lineIndex.At(top);
  }
  const ULONGLONG length = file->GetLength();
  const ULONGLONG percent =
      length == 0 || bottom >= length
          ? 100
          : static_cast<ULONGLONG>(static_cast<unsigned __int128>(bottom) * 100 / length);
  add(Number(percent) + CString(u"%"));
  if ((m_nTimerId != 0 || m_bInFirstPass) && !m_bIndexAtEnd) add(CString(u"indexing"));
  if (m_bFollow) add(CString(u"follow"));
  if (m_bFileReplaced) add(CString(u"file replaced"));
  if (file->ReadFailed()) add(CString(u"read error"));
  if (m_statusHooks.search) add(m_statusHooks.search());
  return text;
}
