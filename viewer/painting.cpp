// Painting the composed rows, and the row count that follows the height.
#include <cstdlib>
#include <string>

#include "viewer/orvela_view.h"

int COrvelaView::RowHeight(CDC& dc) {
  dc.SelectObject(&m_font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  return std::abs(tm.tmHeight) + tm.tmExternalLeading;
}

int COrvelaView::BottomLineTop(int rowHeight) const {
  return rowHeight > 0 && m_cyClient >= rowHeight ? m_cyClient - rowHeight : -1;
}

// One clipped text output, as wide and high as the text measures.
static void DrawText(CDC& dc, int x, int y, const CString& s) {
  CSize extent(1, 1);
  extent = dc.GetTextExtent(s, s.GetLength());
  CRect clip(x, y, x + extent.cx, y + extent.cy);
  dc.ExtTextOut(x, y, ETO_CLIPPED, &clip, s, static_cast<UINT>(s.GetLength()), nullptr);
}

void COrvelaView::OnDraw(CDC* pDC) {
  const int h = RowHeight(*pDC);
  // The bottom line: the prompt when it shows, else the status line when it
  // is on. The prompt covers whatever row lies under it.
  const bool bottomShown = m_prompt.IsShown() || m_bStatusLine;
  const int bottom = bottomShown ? BottomLineTop(h) : -1;
  if (m_bHelp) {
    int y = 0;
    for (const CString& line : HelpLines()) {
      if (h <= 0 || y + h > (bottom >= 0 ? bottom : m_cyClient)) break;
      DrawText(*pDC, 0, y, line);
      y += h;
    }
  } else {
    // The gutter: the numbers right-aligned, then a blank; continuation
    // pieces get none. It does not move with the horizontal offset.
    const bool gutter = m_bLineNumbers && !m_rowLine.empty();
    const int x = gutter ? pDC->GetTextExtent(CString(u'0', m_nGutterDigits + 1)).cx : 0;
    int y = 0;
    // Composition sizes the rows for the window; a paint before the first
    // composition has none.
    for (int r = 0; r < m_nVisibleRows && r < m_rowText.GetSize(); ++r) {
      if (bottom < 0 || y + h <= bottom) {
        const std::size_t at = static_cast<std::size_t>(r);
        if (gutter && at < m_rowLine.size() && m_rowLine[at] != 0) {
          const std::string digits = std::to_string(m_rowLine[at]);
          const int pad = m_nGutterDigits - static_cast<int>(digits.size());
          DrawText(*pDC, 0, y, CString(u' ', pad > 0 ? pad : 0) + CString::FromUtf8(digits));
        }
        const CString& row = m_rowText[r];
        DrawText(*pDC, x, y, row);
        // Matches again over the row, in the selection colours.
        if (at < m_search.rowSpans.size()) {
          for (const auto& [b, e] : m_search.rowSpans[at]) {
            const int left = x + pDC->GetTextExtent(row.Left(b)).cx;
            const BOOL old = pDC->SetHighlight(TRUE);
            DrawText(*pDC, left, y, row.Mid(b, e - b));
            pDC->SetHighlight(old);
          }
        }
      }
      y += h;
    }
  }
  if (bottom >= 0) DrawText(*pDC, 0, bottom, m_prompt.IsShown() ? m_prompt.GetText() : m_strStatus);
}

void COrvelaView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (cy <= 0 || cy == m_cyClient) return;
  m_cyClient = cy;
  int h;
  {
    CClientDC dc(this);
    h = RowHeight(dc);
  }
  // A font without height must not divide: it shows no rows. The status
  // line's row is taken from the rows only when it is on.
  const int height = m_bStatusLine && h > 0 ? (cy > h ? cy - h : 0) : cy;
  m_nVisibleRows = h > 0 ? height / h : 0;
  ComposePage();
  UpdateScrollBar();
}
