/*
 * Connects a window to its document and to the window system. WM_CREATE registers the view with
 * the document named in the creation context, and destruction removes it again. Between the two,
 * WM_PAINT arrives at OnPaint, which hands a device context to the derived class's OnDraw. Style
 * and vertical scroll state travel separately, through SyncWithWindowSystem.
 */
#include "framework/view.h"

#include "framework/afx_session.h"
#include "framework/document.h"
#include "framework/frame_wnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  // The frame draws the edge; the view has none of its own.
  cs.style &= ~static_cast<LONG>(WS_BORDER);
  return CWnd::PreCreateWindow(cs);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
      if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
      break;
    }
    case WM_INITIALUPDATE:
      OnInitialUpdate();
      return 0;
    case WM_DESTROY:
      // The frame must drop its active view here, or it would keep a pointer to a window that is
      // going away.
      if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* /*pSender*/, LPARAM /*lHint*/, CObject* /*pHint*/) { Invalidate(TRUE); }

void CView::OnPrepareDC(CDC* /*pDC*/, void* /*pInfo*/) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) ? TRUE : FALSE;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  // Preparation comes before drawing so that an override's changes to the device context apply to
  // OnDraw.
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::SyncWithWindowSystem() {
  afx::Session* s = afx::Current();
  const orvela::platform::NativeHandle host = GetNativeHost();
  if (!s || !host || !m_hWnd) return;
  orvela::platform::ViewState state;
  state.style = GetStyle();
  GetScrollRange(SB_VERT, &state.scrollMin, &state.scrollMax);
  state.scrollPos = GetScrollPos(SB_VERT);
  // m_bViewSent is tested first: until something is sent, m_sentView holds only defaults, and a
  // view matching them would never be reported.
  if (m_bViewSent && state.style == m_sentView.style &&
      state.scrollMin == m_sentView.scrollMin && state.scrollMax == m_sentView.scrollMax &&
      state.scrollPos == m_sentView.scrollPos)
    return;
  s->ws().updateView(host, state);
  m_sentView = state;
  m_bViewSent = true;
}

void CView::PostNcDestroy() {
  if (m_pDocument) m_pDocument->RemoveView(this);
  // With the pointer cleared, the destructor does not call RemoveView again.
  m_pDocument = nullptr;
  // Deletion is deferred because this member function is still running on the object.
  afx::DeferDelete(this);
}
