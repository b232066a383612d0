/*
 * Offers window operations by handle, resolving each handle to a CWnd or through the current
 * session. The program's own windows are then called directly, while windows of other programs are
 * reached through the window system. Without a session or a matching window, the calls that return
 * a value give 0, FALSE or null.
 */
#include "framework/win_api.h"

#include <algorithm>

#include "framework/afx_session.h"
#include "framework/resources.h"
#include "framework/wnd.h"

LONG GetWindowLong(HWND hWnd, int nIndex) {
  CWnd* wnd = CWnd::FromHandle(hWnd);
  if (!wnd || nIndex != GWL_STYLE) return 0;
  return static_cast<LONG>(wnd->GetStyle());
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
  CWnd* wnd = CWnd::FromHandle(hWnd);
  // No window system here reads an extended style, so none is kept.
  if (!wnd || nIndex != GWL_STYLE) return 0;
  // The old style has to be read before SetStyle replaces it. A returned 0 can mean a style of 0
  // as well as a refused call.
  const LONG previous = static_cast<LONG>(wnd->GetStyle());
  AfxWndAccess::SetStyle(*wnd, static_cast<DWORD>(dwNewLong));
  return previous;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  CWnd* wnd = CWnd::FromHandle(hWnd);
  return wnd ? AfxWndAccess::SetPos(*wnd, hWndInsertAfter, X, Y, cx, cy, uFlags) : FALSE;
}

BOOL IsWindow(HWND hWnd) {
  afx::Session* s = afx::Current();
  return s && (s->Lookup(hWnd) || s->Foreign(hWnd)) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  afx::Session* s = afx::Current();
  if (!s) return FALSE;
  // The quit message ends the loop whatever window it names; other messages
  // need one of the program's windows (or none: a message to the thread).
  if (Msg != WM_QUIT && hWnd != nullptr && !s->Lookup(hWnd)) return FALSE;
  s->Post(hWnd, Msg, wParam, lParam);
  return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  afx::Session* s = afx::Current();
  if (!s) return 0;
  if (CWnd* wnd = s->Lookup(hWnd)) return wnd->SendMessage(Msg, wParam, lParam);
  // A foreign window's answer is not passed back; the caller gets 0 either way.
  if (const orvela::platform::NativeHandle foreign = s->Foreign(hWnd))
    s->ws().sendForeignMessage(foreign, Msg, wParam, lParam);
  return 0;
}

void PostQuitMessage(int nExitCode) {
  // Widening through a signed type keeps negative codes: -1 survives the trip through wParam and
  // comes back as -1 in CWinApp::ExitInstance.
  if (afx::Session* s = afx::Current())
    s->Post(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<std::int64_t>(nExitCode)), 0);
}

HWND FindWindow(LPCTSTR /*lpClassName*/, LPCTSTR lpWindowName) {
  afx::Session* s = afx::Current();
  if (!s) return nullptr;
  for (CWnd* wnd : s->Windows()) {
    // Child windows are skipped, so only top-level titles are compared; a null title accepts the
    // first one.
    if (wnd->GetParent()) continue;
    CString text;
    wnd->GetWindowText(text);
    if (!lpWindowName || text == lpWindowName) return wnd->m_hWnd;
  }
  if (!lpWindowName) return nullptr;
  const orvela::platform::NativeHandle foreign = s->ws().findForeignWindow(lpWindowName);
  return foreign ? s->ForeignHandle(foreign) : nullptr;
}

DWORD GetTickCount() {
  afx::Session* s = afx::Current();
  return s ? s->ws().tickCount() : 0;
}

SHORT GetKeyState(int nVirtKey) {
  afx::Session* s = afx::Current();
  if (!s) return 0;
  // A key other than these three leaves bit at 0, so the mask below reports it as not held.
  unsigned bit = 0;
  if (nVirtKey == static_cast<int>(VK_SHIFT)) bit = orvela::platform::kModShift;
  if (nVirtKey == static_cast<int>(VK_CONTROL)) bit = orvela::platform::kModCtrl;
  if (nVirtKey == static_cast<int>(VK_MENU)) bit = orvela::platform::kModAlt;
  return (s->keyModifiers & bit) ? static_cast<SHORT>(-32768) : 0;
}

DWORD GetModuleFileName(HMODULE hModule, LPTSTR lpFilename, DWORD nSize) {
  if (!lpFilename || nSize == 0) return 0;
  const CString path = AfxGetModuleFileName(hModule);
  // One place is kept for the terminator: with nSize 5 and a 10-unit path, n is 4 and
  // lpFilename[4] gets the zero. The early return for nSize 0 keeps nSize - 1 from wrapping.
  const DWORD n = std::min(static_cast<DWORD>(path.GetLength()), nSize - 1);
  std::copy_n(path.GetString(), n, lpFilename);
  lpFilename[n] = 0;
  return n;
}
