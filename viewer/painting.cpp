// Painting the composed rows, and the row count that follows the height.
#include <cstdlib>

#include "viewer/orvela_view.h"

int COrvelaView::RowHeight(CDC& dc) {
  dc.SelectObject(&m_font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  return std::abs(tm.tmHeight) + tm.tmExternalLeading;
}

void COrvelaView::OnDraw(CDC* pDC) {
  const int h = RowHeight(*pDC);
  int y = 0;
  for (int r = 0; r < m_nVisibleRows && r < kRowCount; ++r) {
    const CString& s = m_rowText[r];
    CSize extent(1, 1);
    extent = pDC->GetTextExtent(s, s.GetLength());
    CRect clip(0, y, extent.cx, y + extent.cy);
    pDC->ExtTextOut(0, y, ETO_CLIPPED, &clip, s, static_cast<UINT>(s.GetLength()), nullptr);
    y += h;
  }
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
