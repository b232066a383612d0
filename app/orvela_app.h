// COrvelaApp: start-up, the command line, the viewed file and shutdown.
#pragma once
#include "framework/afxwin.h"
#include "textfile/tsm_stdio_file.h"

class COrvelaApp : public CWinApp {
 public:
  COrvelaApp();
  ~COrvelaApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  CTSMStdioFile* m_pTextFile;
  CString m_strIniPath;
  HINSTANCE m_hLangResource;
  // Start-up ended with a message instead of a viewer (the line index could
  // not be allocated); the process then ends with status 1, not 0.
  BOOL m_bStartupFailed;
  // Set before start-up when the process arguments are the path and the
  // title as they stand; m_lpCmdLine is then not split (see ArgumentsToStart).
  BOOL m_bWholeArguments = FALSE;
  CString m_strArgumentPath, m_strArgumentTitle;

  // The view shows its first screen while the first pass still runs: the
  // main frame is finished now, as the end of start-up would finish it, and
  // shown. Start-up then leaves it as it is.
  void ShowMainFrameEarly();

  DECLARE_MESSAGE_MAP()

 private:
  void FinishMainFrame(const CString& title);
  CString m_strFrameTitle;  // the title of the command line, until the frame is finished
  BOOL m_bFrameFinished = FALSE;
};
