// Keys and the vertical scroll bar: the top line and the horizontal offset,
// always kept within their limits.
#include "viewer/orvela_view.h"

namespace {
constexpr double kThumbToFraction = 3.3333333333333335e-05;  // 1 / kScrollRange, as a constant
}  // namespace

// The top line of the last full page.
static int BottomLimit(UINT lineCount, int visibleRows) {
  const int l = static_cast<int>(lineCount) - visibleRows;
  return l >= 0 ? l : 0;
}

int COrvelaView::LastPageTop() const { return BottomLimit(m_lineIndex.Count(), m_nVisibleRows); }

void COrvelaView::SetTopLine(int newTop) {
  const int old = m_nTopLine;
  m_nTopLine = newTop;
  if (m_nTopLine != old) ComposePage();
  UpdateScrollBar();
}

void COrvelaView::OnLineUp() {
  LeaveFollow();
  int t = m_nTopLine - 1;
  if (t <= 0) t = 0;
  SetTopLine(t);
}

void COrvelaView::OnLineDown() {
  const int l = BottomLimit(m_lineIndex.Count(), m_nVisibleRows);
  int t = m_nTopLine + 1;
  if (t >= l) t = l;
  SetTopLine(t);
}

void COrvelaView::OnPageUp() {
  LeaveFollow();
  int t = m_nTopLine - m_nVisibleRows;
  if (t <= 0) t = 0;
  SetTopLine(t);
}

void COrvelaView::OnPageDown() {
  const int l = BottomLimit(m_lineIndex.Count(), m_nVisibleRows);
  int t = m_nTopLine + m_nVisibleRows;
  if (t >= l) t = l;
  SetTopLine(t);
}

void COrvelaView::OnLastPage() { SetTopLine(BottomLimit(m_lineIndex.Count(), m_nVisibleRows)); }

void COrvelaView::OnFirstPage() {
  LeaveFollow();
  SetTopLine(0);
}

void COrvelaView::OnColumnLeft() {
  m_nFirstColumn = m_nFirstColumn - 1 > 0 ? m_nFirstColumn - 1 : 0;
  ComposePage();
}

void COrvelaView::OnColumnRight() {
  m_nFirstColumn = m_nFirstColumn + 1 < kMaxFirstColumn ? m_nFirstColumn + 1 : kMaxFirstColumn;
  ComposePage();
}

void COrvelaView::OnLineStart() {
  m_nFirstColumn = 0;
  ComposePage();
}

void COrvelaView::OnCtrlRight() {}

void COrvelaView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  LeaveFollow();
  switch (nSBCode) {
    case SB_LINEUP: OnLineUp(); break;
    case SB_LINEDOWN: OnLineDown(); break;
    case SB_PAGEUP: OnPageUp(); break;
    case SB_PAGEDOWN: OnPageDown(); break;
    case SB_THUMBPOSITION: {
      double line = static_cast<double>(m_lineIndex.Count()) * static_cast<double>(nPos) * kThumbToFraction;
      const int last = static_cast<int>(m_lineIndex.Count()) - m_nVisibleRows;
      // Limited while still a double: a thumb position far beyond the bar's
      // range (0xFFFFFFFF, a -1 from the window system) would not fit an int.
      if (line > static_cast<double>(last)) line = static_cast<double>(last);
      // A thumb position can arrive while the bar is hidden (fewer lines than
      // rows); the top line still never goes below the first line.
      if (line < 0.0) line = 0.0;
      m_nTopLine = static_cast<int>(line);
      ComposePage();
      UpdateScrollBar();
      break;
    }
    case SB_TOP: OnFirstPage(); break;
    case SB_BOTTOM: OnLastPage(); break;
    default: break;  // SB_THUMBTRACK, SB_ENDSCROLL and others change nothing
  }
  CView::OnVScroll(nSBCode, nPos, pScrollBar);
}

void COrvelaView::UpdateScrollBar() {
  if (m_lineIndex.Count() != static_cast<UINT>(m_nVisibleRows)) {
    double ratio = static_cast<double>(m_nTopLine) /
                   static_cast<double>(static_cast<int>(m_lineIndex.Count()) - m_nVisibleRows);
    // A top line within the last full page gives a ratio of at most 1; the cap
    // only keeps the product within an int when the rows outnumber the lines.
    if (ratio > kScrollRange) ratio = kScrollRange;
    SetScrollPos(SB_VERT, static_cast<int>(ratio * kScrollRange), TRUE);
  }
  LONG style = ::GetWindowLong(m_hWnd, GWL_STYLE);
  if (m_lineIndex.Count() > static_cast<UINT>(m_nVisibleRows))
    style |= static_cast<LONG>(WS_VSCROLL);
  else
    style &= ~static_cast<LONG>(WS_VSCROLL);
  ::SetWindowLong(m_hWnd, GWL_STYLE, style);
}
