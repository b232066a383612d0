/*
 * Shows a modal message box through the window system and blocks until it closes; the overload
 * taking a string id loads the text and forwards to the other.
 */
#include "framework/afx_session.h"
#include "framework/afxres.h"
#include "framework/resources.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
  afx::Session* s = afx::Current();
  // Without a session no box can be opened, so the caller gets the same answer as after a closed
  // box.
  if (!s) return IDOK;
  CString caption;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pszAppName)
    caption = app->m_pszAppName;
  else
    AfxLoadExecutableString(AFX_IDS_APP_TITLE, caption);
  CWnd* owner = AfxGetMainWnd();
  // A main window that has no handle counts as no owner and passes 0.
  const std::uint64_t box = s->ws().openMessageBox(owner && owner->m_hWnd ? owner->GetNativeHost() : 0,
                                                   caption.view(),
                                                   lpszText ? std::u16string_view(lpszText) : std::u16string_view(),
                                                   nType);
  afx::RunModalLoop(box);
  // The window system gives no answer beyond closing: an OK box.
  return IDOK;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  AfxLoadString(nIDPrompt, text);  // a missing string shows an empty box
  return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
