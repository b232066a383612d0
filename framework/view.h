// CView: the window that shows a document, inside its frame's client area.
#pragma once
#include "framework/gdi.h"
#include "framework/wnd.h"

class CDocument;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The first update, once the document and the frame exist: the base
  // invalidates the whole view.
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnPrepareDC(CDC* pDC, void* pInfo = nullptr);
  // Paints the view on a paint device context (WM_PAINT).
  virtual void OnDraw(CDC* pDC) = 0;
  // Commands: the view's own map, then the document's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  CView() = default;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void SyncWithWindowSystem() override;

  afx_msg void OnPaint();

  CDocument* m_pDocument = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  friend class CDocument;
  orvela::platform::ViewState m_sentView;  // last state given to the window system
  bool m_bViewSent = false;
};
