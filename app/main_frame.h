// CMainFrame: the frame, created without decorations; the view's first
// update gives it the style the settings ask for.
#pragma once
#include "framework/afxwin.h"

class CMainFrame : public CFrameWnd {
 protected:
  CMainFrame() = default;
  DECLARE_DYNCREATE(CMainFrame)

 public:
  ~CMainFrame() override = default;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  DECLARE_MESSAGE_MAP()
};
