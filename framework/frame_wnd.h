// CFrameWnd: the main window. Loaded from one resource id (title from the
// document string, menu, accelerator table); its view fills the client area;
// keys become commands through its accelerator table; commands go to the
// active view first, then to the frame, then to the application.
#pragma once
#include <vector>

#include "framework/resources.h"
#include "framework/wnd.h"

class CView;
class CDocument;
class CDocTemplate;

struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  // Creates the frame hidden, with the title (first field of string
  // nIDResource), menu and accelerator table nIDResource, and, from the
  // context, its view.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();

  // Lays the view out over the whole client area.
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // Sends the views their first update and, if asked, shows the frame.
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  virtual void ActivateFrame(int nCmdShow = -1);
  // Composes the caption from the frame's title and the document's (only
  // while the style has FWS_ADDTOTITLE).
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  // The caption is refreshed once the messages waiting have been handled.
  void DelayUpdateFrameTitle() { m_bTitlePending = true; }
  void UpdatePendingTitle();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The command for a key press: exact modifier match (an entry without
  // Ctrl, Shift or Alt matches only while none of them is held). 0: none.
  UINT FindAccelerator(UINT vk, unsigned modifiers) const;

  CString m_strTitle;
  UINT m_nIDHelp = 0;
  std::vector<AccelEntry> m_accelTable;
  BOOL m_bHasAccelTable = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  CView* m_pViewActive = nullptr;
  CMenu m_menuDefault;
  bool m_bTitlePending = false;
};
