// Keys beyond the accelerator table: typed characters and the keys that the
// table leaves unbound. The prompt line sees every key first.
#include "viewer/orvela_view.h"

BOOL COrvelaView::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_prompt.OnKeyDown(static_cast<UINT>(pMsg->wParam))) return TRUE;
  return CView::PreTranslateMessage(pMsg);
}

void COrvelaView::OnKeyDown(UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/) {}

void COrvelaView::OnChar(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  if (m_prompt.OnChar(static_cast<char32_t>(nChar))) return;
}
