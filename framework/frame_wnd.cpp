/*
 * Builds the frame window and its view, and routes keys, commands, layout and caption updates.
 * LoadFrame gathers title, accelerators and menu, then creates the window; the view is made while
 * WM_CREATE is handled. InitialUpdateFrame later picks the active view, which commands and the
 * caption depend on. Caption changes only set a flag until UpdatePendingTitle runs, and destroying
 * the application's main window posts the quit message.
 */
#include "framework/frame_wnd.h"

#include "framework/afx_session.h"
#include "framework/document.h"
#include "framework/view.h"
#include "framework/win_api.h"
#include "framework/win_app.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  CString full;
  AfxLoadString(nIDResource, full);
  const int end = full.Find(u'\n');
  // The title ends at the first line break: "Editor\nText" gives "Editor". A string without one is
  // used whole.
  m_strTitle = end < 0 ? full : full.Left(end);

  // Copies: the resource module may be unloaded while the frame lives.
  if (const std::vector<AccelEntry>* table = AfxLoadAccelerators(nIDResource)) {
    m_accelTable = *table;
    m_bHasAccelTable = TRUE;
  }
  m_menuDefault.LoadMenu(nIDResource);

  // The title and menu must be ready by now, as both are passed to the new window. pContext comes
  // back as lpCreateParams in WM_CREATE.
  return CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  m_menuDefault.GetSafeHmenu(), pContext);
}


LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    // Returning -1 from WM_CREATE makes the window's creation fail, so a frame whose view cannot
    // be made does not come up.
    if (!OnCreateClient(cs, static_cast<CCreateContext*>(cs->lpCreateParams))) return -1;
    RecalcLayout();
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) ? TRUE : FALSE;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(object);
  if (!view) {
    // The class may give an object that is not a window, or null; deleting null does nothing.
    delete object;
    return nullptr;
  }
  // A view that cannot be created deletes itself (PostNcDestroy).
  if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, RECT{}, this, nID, pContext)) return nullptr;
  return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL /*bNotify*/) { m_pViewActive = pViewNew; }

CDocument* CFrameWnd::GetActiveDocument() {
  return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::RecalcLayout(BOOL /*bNotify*/) {
  RECT client{};
  GetClientRect(&client);
  // A copy of the list, since resizing a child runs its handlers, which may change the children.
  for (CWnd* child : std::vector<CWnd*>(GetChildren()))
    if (child->GetDlgCtrlID() == AFX_IDW_PANE_FIRST)
      child->SetWindowPos(nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::InitialUpdateFrame(CDocument* /*pDoc*/, BOOL bMakeVisible) {
  // An active view chosen earlier is kept; otherwise the first view with the pane id becomes
  // active. This comes before the initial update, so views already find it set when
  // WM_INITIALUPDATE arrives.
  if (!m_pViewActive) {
    for (CWnd* child : GetChildren())
      if (auto* view = dynamic_cast<CView*>(child); view && child->GetDlgCtrlID() == AFX_IDW_PANE_FIRST) {
        SetActiveView(view);
        break;
      }
  }
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  if (bMakeVisible && m_hWnd) ActivateFrame();
  DelayUpdateFrameTitle();
}

void CFrameWnd::ActivateFrame(int nCmdShow) { ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow); }

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  // With frame title "Editor" and document title "Notes", the caption is "Notes - Editor" under
  // FWS_PREFIXTITLE and "Editor - Notes" without it. An untitled document leaves just the frame's
  // title.
  CString text = m_strTitle;
  if (bAddToTitle && doc && !doc->GetTitle().IsEmpty()) {
    if (GetStyle() & FWS_PREFIXTITLE)
      text = doc->GetTitle() + CString(u" - ") + m_strTitle;
    else
      text = m_strTitle + CString(u" - ") + doc->GetTitle();
  }
  CString current;
  GetWindowText(current);
  // An unchanged caption is not set again.
  if (!(current == text)) SetWindowText(text);
}

void CFrameWnd::UpdatePendingTitle() {
  if (!m_bTitlePending) return;
  // Cleared before the update, so a request made while it runs stays pending for the next call.
  m_bTitlePending = false;
  OnUpdateFrameTitle(TRUE);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) ? TRUE : FALSE;
}

UINT CFrameWnd::FindAccelerator(UINT vk, unsigned modifiers) const {
  using namespace orvela::platform;
  BYTE held = 0;
  if (modifiers & kModShift) held |= FSHIFT;
  if (modifiers & kModCtrl) held |= FCONTROL;
  if (modifiers & kModAlt) held |= FALT;
  for (const AccelEntry& e : m_accelTable) {
    // Character entries match typed characters, which keys never give here.
    if (!(e.fVirt & FVIRTKEY) || e.key != vk) continue;
    // Ctrl+Shift held gives FCONTROL | FSHIFT, which an entry with only FCONTROL does not match;
    // the search then goes on, so one key can have several entries.
    if ((e.fVirt & (FSHIFT | FCONTROL | FALT)) == held) return e.cmd;
  }
  return 0;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN || !m_bHasAccelTable) return FALSE;
  afx::Session* s = afx::Current();
  const UINT cmd = FindAccelerator(static_cast<UINT>(pMsg->wParam), s ? s->keyModifiers : 0);
  if (cmd == 0) return FALSE;
  // The 1 in the high word marks the command as coming from an accelerator. The key is used up
  // even if no handler takes the command.
  SendMessage(WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return TRUE;
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnDestroy() {
  CWnd::OnDestroy();
  // The main window gone (or told it is): the application ends.
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) ::PostQuitMessage(0);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CFrameWnd::PostNcDestroy() {
  m_pViewActive = nullptr;
  // Deletion is deferred because the frame's own methods may still be on the call stack, as when
  // OnClose calls DestroyWindow.
  afx::DeferDelete(this);
}
