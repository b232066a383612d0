#include "app/main_frame.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // No title bar, system menu, sizing border or boxes.
  cs.style &= static_cast<LONG>(0xFF30FFFF);
  return CFrameWnd::PreCreateWindow(cs) ? TRUE : FALSE;
}
