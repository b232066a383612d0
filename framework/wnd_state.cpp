// CWnd: the window's logical state (style, text, rectangle, menu, scroll
// bars, invalidation, timers) and passing it on to the window system, which
// is told only about what it shows and only when that changed.
#include <algorithm>
#include <limits>

#include "framework/afx_session.h"
#include "framework/wnd.h"

namespace {

// Holds the steps by which a change to a window's fields reaches the window system and the
// window's own handlers. Setters write the fields first and then call SyncWithWindowSystem, which
// compares a fresh frame state with m_sentFrame. If the system answers with another rectangle,
// that one is adopted in both m_rect and m_sentFrame. RecalcClient then derives the client size
// and sends WM_SIZE if it differs from the last one. The style and position calls share their
// steps through AfxWndAccess.
int BarIndex(int nBar) { return nBar == SB_HORZ ? 0 : 1; }

// The far edge of a window that starts at near and is extent long. Positions
// and sizes come from the settings unchecked, so an edge beyond the range of
// a coordinate is held at its limit.
LONG FarEdge(LONG near, long long extent) {
  // The sum is formed in long long, so it cannot overflow before it is clamped. With a 32-bit
  // LONG, near 2147483000 and extent 1000 give 2147483647.
  return static_cast<LONG>(std::clamp<long long>(near + extent, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

bool SameFrame(const orvela::platform::FrameState& a, const orvela::platform::FrameState& b) {
  // A field added to FrameState must be compared here too, or a change to it alone is never sent.
  return a.title == b.title && a.style == b.style && a.outer == b.outer && a.visible == b.visible &&
         a.topmost == b.topmost && a.hasMenu == b.hasMenu;
}

}  // namespace

// ---- Framework access -------------------------------------------------------

void AfxWndAccess::SetStyle(CWnd& wnd, DWORD style) {
  const DWORD old = wnd.m_dwStyle;
  if (style == old) return;
  wnd.m_dwStyle = style;
  wnd.SyncWithWindowSystem();
  // A child's scroll bar takes its width from the client area at once; a
  // frame's decorations change its client area at its next move.
  if (wnd.m_pParent && ((old ^ style) & (WS_VSCROLL | WS_HSCROLL))) wnd.RecalcClient();
}


BOOL AfxWndAccess::SetPos(CWnd& wnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!wnd.m_hWnd) return FALSE;
  RECT r = wnd.m_rect;
  // A move keeps the size: 10,10,110,60 moved to 200,50 becomes 200,50,300,100. The size step
  // comes second because it measures from the new left and top.
  if (!(flags & SWP_NOMOVE)) {
    const long long w = static_cast<long long>(r.right) - r.left;
    const long long h = static_cast<long long>(r.bottom) - r.top;
    r = RECT{x, y, FarEdge(x, w), FarEdge(y, h)};
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = FarEdge(r.left, std::max(cx, 0));
    r.bottom = FarEdge(r.top, std::max(cy, 0));
  }
  // Only top-level windows can be topmost; other values of after leave the flag as it is.
  if (!(flags & SWP_NOZORDER) && !wnd.m_pParent) {
    if (after == HWND_TOPMOST) wnd.m_bTopmost = true;
    if (after == HWND_NOTOPMOST) wnd.m_bTopmost = false;
  }
  if (flags & SWP_SHOWWINDOW) wnd.m_dwStyle |= WS_VISIBLE;
  // Hiding is applied after showing, so it wins when both flags are given.
  if (flags & SWP_HIDEWINDOW) wnd.m_dwStyle &= ~WS_VISIBLE;
  wnd.m_rect = r;
  // Runs before the recalculation because the system may replace the rectangle. If this already
  // sent WM_SIZE, the call below finds the same size and sends nothing.
  wnd.SyncWithWindowSystem();
  const bool geometry = (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE);
  if (geometry || (flags & SWP_FRAMECHANGED)) wnd.RecalcClient();
  return TRUE;
}

void AfxWndAccess::SetRectFromSystem(CWnd& wnd, const orvela::platform::Rect& outer) {
  wnd.m_rect = RECT{outer.left, outer.top, outer.right, outer.bottom};
  // Recording the system's own rectangle as sent keeps the next sync from passing it back as a
  // change. The client area is not recalculated here.
  wnd.m_sentFrame.outer = outer;
}

void AfxWndAccess::Recalc(CWnd& wnd) { wnd.RecalcClient(); }

SIZE AfxWndAccess::ClientSize(const CWnd& wnd) {
  SIZE size;
  afx::Session* s = afx::Current();
  if (!s) return size;
  if (wnd.m_native) {
    const orvela::platform::Rect outer{wnd.m_rect.left, wnd.m_rect.top, wnd.m_rect.right, wnd.m_rect.bottom};
    // Only the window system knows how much its decorations take, so a frame asks it. A child
    // computes its own: 200 wide with a bar of 16 leaves 184.
    const orvela::platform::Size c = s->ws().frameClientSize(wnd.m_native, outer, wnd.m_dwStyle);
    size.cx = c.cx;
    size.cy = c.cy;
  } else {
    size.cx = wnd.m_rect.right - wnd.m_rect.left;
    size.cy = wnd.m_rect.bottom - wnd.m_rect.top;
    if (wnd.m_dwStyle & WS_VSCROLL) size.cx -= s->ws().verticalScrollBarWidth();
  }
  size.cx = std::max<LONG>(size.cx, 0);
  size.cy = std::max<LONG>(size.cy, 0);
  return size;
}

bool AfxWndAccess::IsShown(const CWnd& wnd) {
  // One hidden ancestor is enough to hide the window.
  for (const CWnd* w = &wnd; w; w = w->m_pParent)
    if (!(w->m_dwStyle & WS_VISIBLE)) return false;
  return true;
}

// ---- Window system ------------------------------------------------------------

orvela::platform::FrameState CWnd::FrameStateForWindowSystem() const {
  orvela::platform::FrameState state;
  state.title = std::u16string(m_strText.view());
  state.style = m_dwStyle;
  state.outer = {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
  state.visible = (m_dwStyle & WS_VISIBLE) != 0;
  state.topmost = m_bTopmost;
  // An attached menu counts only while it is loaded; after DestroyMenu its handle is null and this
  // becomes false.
  state.hasMenu = m_pMenu && m_pMenu->GetSafeHmenu();
  return state;
}

void CWnd::SyncWithWindowSystem() {
  afx::Session* s = afx::Current();
  // Children have no native frame, so they stop here unless a class overrides this method.
  if (!s || !m_native) return;
  const orvela::platform::FrameState state = FrameStateForWindowSystem();
  if (SameFrame(state, m_sentFrame)) return;
  const orvela::platform::Rect applied = s->ws().updateFrame(m_native, state);
  // Stored before RecalcClient runs, so a WM_SIZE handler that syncs again compares with the
  // current state.
  m_sentFrame = state;
  if (applied == state.outer) return;
  // The system kept the frame elsewhere (a terminal keeps it on screen).
  m_rect = RECT{applied.left, applied.top, applied.right, applied.bottom};
  m_sentFrame.outer = applied;
  RecalcClient();
}

void CWnd::RecalcClient() {
  if (!m_hWnd) return;
  const SIZE c = AfxWndAccess::ClientSize(*this);
  if (m_bSizeSent && c.cx == m_client.cx && c.cy == m_client.cy) return;
  // Both fields are set before the message goes out: handlers then read the new size from
  // GetClientRect, and a nested call with the same size returns early.
  m_client = c;
  m_bSizeSent = true;
  // Windows are redrawn whole after every change of width or height.
  m_bInvalid = true;
  // Width goes in the low 16 bits and height in the high 16: 640 by 480 is sent as 0x01E00280.
  SendMessage(WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<unsigned>(c.cx), static_cast<unsigned>(c.cy)));
}

// ---- Style and text -----------------------------------------------------------

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  // Adding comes after removing, so a bit named in both ends up set.
  const DWORD style = (m_dwStyle & ~dwRemove) | dwAdd;
  if (style == m_dwStyle) return FALSE;
  AfxWndAccess::SetStyle(*this, style);
  // Only the extra flags take effect here; SWP_FRAMECHANGED, for example, forces a recalculation
  // of the client area.
  if (nFlags) AfxWndAccess::SetPos(*this, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | nFlags);
  return TRUE;
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
  m_strText = lpszString ? lpszString : u"";
  SyncWithWindowSystem();
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  if (!lpszStringBuf || nMaxCount <= 0) return 0;
  // One place is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
  const int n = std::min(m_strText.GetLength(), nMaxCount - 1);
  std::copy_n(m_strText.GetString(), n, lpszStringBuf);
  lpszStringBuf[n] = 0;
  return n;
}

void CWnd::GetWindowText(CString& rString) const { rString = m_strText; }

// ---- Geometry -----------------------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return AfxWndAccess::SetPos(*this, pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP, x, y, cx,
                              cy, nFlags);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  AfxWndAccess::SetPos(*this, nullptr, x, y, nWidth, nHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  if (lpRect) *lpRect = m_rect;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect) *lpRect = RECT{0, 0, m_client.cx, m_client.cy};
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  const BOOL wasVisible = (m_dwStyle & WS_VISIBLE) ? TRUE : FALSE;
  // Every command other than SW_HIDE just sets the visible bit.
  AfxWndAccess::SetStyle(*this, nCmdShow == SW_HIDE ? (m_dwStyle & ~WS_VISIBLE) : (m_dwStyle | WS_VISIBLE));
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return AfxWndAccess::IsShown(*this) ? TRUE : FALSE; }

void CWnd::UpdateWindow() {
  // A hidden window stays invalid, so it is still painted once it is shown.
  if (m_bInvalid && m_hWnd && AfxWndAccess::IsShown(*this)) {
    SendMessage(WM_PAINT);
    // Clears the flag even if the paint handler never called Default.
    m_bInvalid = false;
  }
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
  if (m_pParent) return FALSE;
  // Only the pointer is kept, so the menu must outlive its use by this window.
  m_pMenu = pMenu;
  SyncWithWindowSystem();
  return TRUE;
}

// ---- Scroll bars --------------------------------------------------------------

int CWnd::SetScrollPos(int nBar, int nPos, BOOL /*bRedraw*/) {
  const int i = BarIndex(nBar);
  const int previous = m_nScrollPos[i];
  // The range may be given reversed, but std::clamp needs its lower bound first. With a range of
  // 10 to 0, position 15 becomes 10.
  const int lo = std::min(m_nScrollMin[i], m_nScrollMax[i]);
  const int hi = std::max(m_nScrollMin[i], m_nScrollMax[i]);
  m_nScrollPos[i] = std::clamp(nPos, lo, hi);
  // The frame state carries no scroll values, so CWnd's own version sends nothing for this; the
  // call serves classes that override it.
  if (m_nScrollPos[i] != previous) SyncWithWindowSystem();
  return previous;
}

int CWnd::GetScrollPos(int nBar) const { return m_nScrollPos[BarIndex(nBar)]; }

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL /*bRedraw*/) {
  const int i = BarIndex(nBar);
  m_nScrollMin[i] = nMinPos;
  m_nScrollMax[i] = nMaxPos;
  const int lo = std::min(nMinPos, nMaxPos), hi = std::max(nMinPos, nMaxPos);
  // A narrower range pulls the position in: 80 becomes 50 when the range turns into 0 to 50.
  m_nScrollPos[i] = std::clamp(m_nScrollPos[i], lo, hi);
  SyncWithWindowSystem();
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  const int i = BarIndex(nBar);
  if (lpMinPos) *lpMinPos = m_nScrollMin[i];
  if (lpMaxPos) *lpMaxPos = m_nScrollMax[i];
}

// ---- Painting and timers ------------------------------------------------------

void CWnd::Invalidate(BOOL /*bErase*/) { m_bInvalid = true; }
// The rectangle is ignored, as invalidation is one flag for the whole window.
void CWnd::InvalidateRect(LPCRECT /*lpRect*/, BOOL bErase) { Invalidate(bErase); }
void CWnd::ValidateRect(LPCRECT /*lpRect*/) { m_bInvalid = false; }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  afx::Session* s = afx::Current();
  return s ? s->SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
  afx::Session* s = afx::Current();
  return s && m_hWnd && s->KillTimer(m_hWnd, nIDEvent) ? TRUE : FALSE;
}

// ---- Menus --------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMenu, CObject)

BOOL CMenu::LoadMenu(UINT nIDResource) {
  const std::vector<MenuItem>* items = AfxLoadMenu(nIDResource);
  if (!items) return FALSE;
  m_items = *items;
  // The handle is the object's own address, which lets FromHandle cast it back. It holds only
  // while the CMenu stays where it is. A failed load leaves the earlier items and handle
  // untouched.
  m_hMenu = reinterpret_cast<HMENU>(this);
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  m_items.clear();
  m_hMenu = nullptr;
  return TRUE;
}
