// Keys beyond the accelerator table: typed characters and the keys that the
// table leaves unbound. The prompt line sees every key first.
#include "viewer/orvela_view.h"

BOOL COrvelaView::PreTranslateMessage(MSG* pMsg) {
  // Escape or a navigation key cancels a running search, and does only that.
  if (pMsg->message == WM_KEYDOWN && CancelsSearch(static_cast<UINT>(pMsg->wParam))) {
    CancelSearch();
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && m_prompt.OnKeyDown(static_cast<UINT>(pMsg->wParam))) return TRUE;
  return CView::PreTranslateMessage(pMsg);
}

void COrvelaView::OnKeyDown(UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/) {}

void COrvelaView::OnChar(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  if (m_prompt.OnChar(static_cast<char32_t>(nChar))) return;
  // less's search keys.
  switch (nChar) {
    case u'/': OpenSearchPrompt(false); break;
    case u'?': OpenSearchPrompt(true); break;
    case u'n': RepeatSearch(false); break;
    case u'N': RepeatSearch(true); break;
    default: break;
  }
}
