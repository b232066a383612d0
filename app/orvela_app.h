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

  DECLARE_MESSAGE_MAP()

 private:
  void FinishMainFrame(const CString& title);
};
