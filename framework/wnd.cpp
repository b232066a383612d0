// CWnd: creation, destruction and message handling.
#include "framework/wnd.h"

#include "framework/afx_session.h"
#include "framework/frame_wnd.h"
#include "framework/win_app.h"

// Keeps window objects, their parent links and their handles in step from creation to destruction.
// CreateEx fills in the state, links a child to its parent or opens a native frame, registers the
// handle and only then sends WM_CREATE; DestroyWindow takes all this down again. A message passes
// from SendMessage through WindowProc and OnWndMsg to a mapped handler, or else to DefWindowProc.
// A non-null m_hWnd marks a live window, and without it SendMessage and PostMessage do nothing.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// The size of a top-level window created with CW_USEDEFAULT.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

}  // namespace

// The derived part is already gone here, so virtual calls end in CWnd's own versions, and its
// empty PostNcDestroy cannot delete the object again.
CWnd::~CWnd() {
  // A window still shown when its object goes: take it off the display.
  if (m_hWnd && afx::Current()) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  afx::Session* s = afx::Current();
  return s ? s->Lookup(hWnd) : nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/) { return TRUE; }

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID pContext) {
  // A rect of 10,20,110,70 becomes position 10,20 and size 100 by 50. The id travels in the menu
  // argument, and CreateEx turns it back into m_nID for a child.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
  CREATESTRUCT cs;
  cs.lpCreateParams = lpParam;
  cs.hInstance = AfxGetInstanceHandle();
  cs.hMenu = nIDorHMenu;
  cs.hwndParent = hWndParent;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpszWindowName;
  cs.lpszClass = lpszClassName;
  cs.dwExStyle = dwExStyle;

  afx::Session* s = afx::Current();
  // PreCreateWindow may edit cs, so nothing is copied from cs before this call. A refusal ends in
  // PostNcDestroy, so an object that deletes itself there is gone when the caller gets FALSE.
  if (!s || m_hWnd || !PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  // An unknown parent handle fails the creation instead of quietly making a top-level window.
  CWnd* parent = s->Lookup(cs.hwndParent);
  if (cs.hwndParent && !parent) {
    PostNcDestroy();
    return FALSE;
  }
  // The default marker in x also replaces y, and the one in cx also replaces cy.
  if (cs.x == CW_USEDEFAULT) cs.x = cs.y = 0;
  if (cs.cx == CW_USEDEFAULT) {
    cs.cx = kDefaultWidth;
    cs.cy = kDefaultHeight;
  }
  m_dwStyle = static_cast<DWORD>(cs.style);
  m_strText = cs.lpszName ? cs.lpszName : u"";
  m_rect = RECT{cs.x, cs.y, cs.x + (cs.cx > 0 ? cs.cx : 0), cs.y + (cs.cy > 0 ? cs.cy : 0)};
  m_bSizeSent = false;
  m_bInvalid = true;

  if (parent) {
    m_nID = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(cs.hMenu));
    m_pParent = parent;
    parent->m_children.push_back(this);
  } else {
    // The menu must be set before the frame state is built, since hasMenu is read from it.
    m_pMenu = CMenu::FromHandle(cs.hMenu);
    const orvela::platform::FrameState state = FrameStateForWindowSystem();
    m_native = s->ws().createFrame(state);
    if (m_native == 0) {
      m_pMenu = nullptr;
      PostNcDestroy();
      return FALSE;
    }
    // This is the baseline that SyncWithWindowSystem compares with, so the state just used is not
    // sent twice.
    m_sentFrame = state;
  }
  // SendMessage drops messages while m_hWnd is null, so the handle must exist before WM_CREATE.
  // The client size is set early too, so that a handler can already read it.
  m_hWnd = s->NewHandle(this);
  m_client = AfxWndAccess::ClientSize(*this);

  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();
    return FALSE;
  }
  if (!m_hWnd) return FALSE;
  SyncWithWindowSystem();
  // Sends the first WM_SIZE even though m_client is already right, because m_bSizeSent is still
  // false unless a handler caused a recalculation.
  RecalcClient();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  afx::Session* s = afx::Current();
  if (!m_hWnd || m_bDestroying) return FALSE;
  // Makes a second DestroyWindow call from a WM_DESTROY handler return FALSE.
  m_bDestroying = true;
  const HWND self = m_hWnd;
  SendMessage(WM_DESTROY);
  // Works on a copy, because each child erases itself from m_children as it goes.
  for (CWnd* child : std::vector<CWnd*>(m_children)) child->DestroyWindow();
  if (s) {
    s->KillTimersOf(self);
    if (m_native) s->ws().destroyFrame(m_native);
    s->ReleaseHandle(self);
  }
  m_native = 0;
  if (m_pParent) std::erase(m_pParent->m_children, this);
  m_pParent = nullptr;
  m_pMenu = nullptr;
  m_hWnd = nullptr;
  m_bDestroying = false;
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  // Must stay last: an override may delete the object, so no member may be touched afterwards.
  PostNcDestroy();
  return TRUE;
}

void CWnd::PostNcDestroy() {}

CFrameWnd* CWnd::GetParentFrame() const {
  // Starts at the parent, so a frame never finds itself.
  for (CWnd* w = m_pParent; w; w = w->m_pParent)
    if (auto* f = dynamic_cast<CFrameWnd*>(w)) return f;
  return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
  const CWnd* w = this;
  while (w->m_pParent) w = w->m_pParent;
  return const_cast<CWnd*>(w);
}

orvela::platform::NativeHandle CWnd::GetNativeHost() const { return GetTopLevelParent()->m_native; }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  for (CWnd* child : std::vector<CWnd*>(m_children)) {
    child->SendMessage(message, wParam, lParam);
    if (bDeep) child->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  MSG msg;
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // Messages nest: a WM_SIZE sent while another message is handled has its own current message,
  // and the outer one is put back afterwards, so Default acts on the right one.
  const MSG* previous = m_pCurrentMsg;
  m_pCurrentMsg = &msg;
  afx::Session* s = afx::Current();
  if (s) ++s->dispatchDepth;
  const LRESULT result = WindowProc(message, wParam, lParam);
  if (s) --s->dispatchDepth;
  m_pCurrentMsg = previous;
  return result;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  afx::Session* s = afx::Current();
  if (!s || !m_hWnd) return FALSE;
  s->Post(m_hWnd, message, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::Default() {
  if (!m_pCurrentMsg) return 0;
  // Uses the parameters as they were sent; changes a handler makes to its own arguments have no
  // effect here.
  return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // Commands bypass the message lookup below; one that nobody handles goes on to DefWindowProc.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message);
  if (!e) return FALSE;
  *pResult = e->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
  return OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  switch (message) {
    // A close handler that does not call Default therefore keeps the window open.
    case WM_CLOSE: DestroyWindow(); break;
    case WM_PAINT: m_bInvalid = false; break;
    case WM_WINDOWPOSCHANGED: RecalcClient(); break;
    default: break;
  }
  return 0;
}

BOOL CWnd::PreTranslateMessage(MSG* /*pMsg*/) { return FALSE; }

void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
