// CWnd: a window of the program. The framework keeps each window's logical
// state (style word, rectangle, text, scroll bar, invalidation, timers); a
// top-level window is realised as a frame of the window system, and the view
// inside it as that frame's client.
#pragma once
#include <vector>

#include "framework/cmd_target.h"
#include "framework/resources.h"
#include "framework/string.h"
#include "framework/win_defs.h"
#include "platform/window_system.h"

class CFrameWnd;

// A menu loaded from the resources; the framework only tracks whether a frame
// has one attached.
class CMenu : public CObject {
  DECLARE_DYNAMIC(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override = default;
  BOOL LoadMenu(UINT nIDResource);  // from the current resource module
  BOOL DestroyMenu();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU hMenu) { return reinterpret_cast<CMenu*>(hMenu); }
  const std::vector<MenuItem>& GetItems() const { return m_items; }

  HMENU m_hMenu = nullptr;

 private:
  std::vector<MenuItem> m_items;
};

// A scroll-bar control. The program uses only its windows' own scroll bars,
// so handlers always receive null.
class CScrollBar;

struct AfxWndAccess;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hWnd);  // null for foreign or unknown handles

  // Creation. A window without parent is a top-level window (a frame of the
  // window system); a window with a parent fills that parent's client area
  // as far as the parent lays it out.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                LPVOID lpParam = nullptr);
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                      const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID pContext = nullptr);
  // Sends WM_DESTROY to the window and then to its children, stops their
  // timers, removes the frame from the window system and calls PostNcDestroy.
  virtual BOOL DestroyWindow();

  // Style word.
  DWORD GetStyle() const { return m_dwStyle; }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

  // Text.
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;

  // Geometry. A top-level window's rectangle is its outer rectangle in screen
  // coordinates; a child's is in its parent's client coordinates.
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  void UpdateWindow();

  // Menu (top-level windows).
  BOOL SetMenu(CMenu* pMenu);
  CMenu* GetMenu() const { return m_pMenu; }

  // The window's own scroll bars. The position is always kept within the
  // range, as a scroll bar keeps it.
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;

  // Painting: the window is painted (WM_PAINT) once nothing else waits.
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  BOOL IsInvalid() const { return m_bInvalid ? TRUE : FALSE; }

  // Timers: WM_TIMER with the id, or the callback when one is given. Returns
  // the id, 0 on failure (no window, id 0).
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The default processing of the message being handled.
  LRESULT Default();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  CWnd* GetParent() const { return m_pParent; }
  CFrameWnd* GetParentFrame() const;
  CWnd* GetTopLevelParent() const;
  const std::vector<CWnd*>& GetChildren() const { return m_children; }
  UINT GetDlgCtrlID() const { return m_nID; }
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                BOOL bDeep = TRUE);

  // The window system's frame of a top-level window (0 for children).
  orvela::platform::NativeHandle GetNativeFrame() const { return m_native; }
  // The frame of the window system that shows this window (its own or its
  // top-level parent's).
  orvela::platform::NativeHandle GetNativeHost() const;

 protected:
  // Called after the window was destroyed; windows that the framework
  // allocates (frames, views) delete themselves here.
  virtual void PostNcDestroy();
  // The client area follows from the window's size and style; a change
  // sends WM_SIZE and asks for a repaint.
  virtual void RecalcClient();
  // The frame or view state changed: tell the window system if it shows it.
  virtual void SyncWithWindowSystem();
  // What the window system shows of this top-level window.
  orvela::platform::FrameState FrameStateForWindowSystem() const;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  friend struct AfxWndAccess;

  DWORD m_dwStyle = 0;
  CString m_strText;
  RECT m_rect{};         // see GetWindowRect
  SIZE m_client{};       // client width and height
  bool m_bSizeSent = false;   // the first WM_SIZE went out
  bool m_bDestroying = false;
  bool m_bInvalid = false;
  bool m_bTopmost = false;
  UINT m_nID = 0;
  CWnd* m_pParent = nullptr;
  std::vector<CWnd*> m_children;
  CMenu* m_pMenu = nullptr;
  orvela::platform::NativeHandle m_native = 0;
  orvela::platform::FrameState m_sentFrame;  // last state given to the window system
  int m_nScrollMin[2] = {0, 0};
  int m_nScrollMax[2] = {0, 0};
  int m_nScrollPos[2] = {0, 0};
  // The message being handled, for Default.
  const MSG* m_pCurrentMsg = nullptr;
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
};
