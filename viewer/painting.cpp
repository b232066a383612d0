// Painting the composed rows, and the row count that follows the height.
#include <cstdlib>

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
  // The prompt line covers whatever row lies under it.
  const int bottom = m_prompt.IsShown() ? BottomLineTop(h) : -1;
  int y = 0;
  // Composition sizes the rows for the window; a paint before the first
  // composition has none.
  for (int r = 0; r < m_nVisibleRows && r < m_rowText.GetSize(); ++r) {
    if (bottom < 0 || y + h <= bottom) {
      const CString& row = m_rowText[r];
      DrawText(*pDC, 0, y, row);
      // Matches again over the row, in the selection colours.
      if (static_cast<std::size_t>(r) < m_search.rowSpans.size()) {
        for (const auto& [b, e] : m_search.rowSpans[static_cast<std::size_t>(r)]) {
          const int x = pDC->GetTextExtent(row.Left(b)).cx;
          const BOOL old = pDC->SetHighlight(TRUE);
          DrawText(*pDC, x, y, row.Mid(b, e - b));
          pDC->SetHighlight(old);
        }
      }
    }
    y += h;
  }
  if (bottom >= 0) DrawText(*pDC, 0, bottom, m_prompt.GetText());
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
  // A font without height must not divide: it shows no rows.
  m_nVisibleRows = h > 0 ? cy / h : 0;
  ComposePage();
  UpdateScrollBar();
}
