// CWinApp and the framework's start-up: the one application object, the
// message loop, shutdown, message boxes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/cmd_target.h"
#include "framework/string.h"
#include "framework/win_defs.h"
#include "platform/window_system.h"

class CWnd;
class CDocTemplate;

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // Without a name the application takes its title from string 57344 of the
  // executable when the framework starts.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  // Runs the message loop until the quit message, then returns ExitInstance().
  virtual int Run();
  // The exit code: the quit message's parameter.
  virtual int ExitInstance();
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  // The application owns the template from now on.
  void AddDocTemplate(CDocTemplate* pTemplate);
  const std::vector<CDocTemplate*>& GetDocTemplates() const { return m_templates; }
  // Destroys every document, frame and view the templates made, and the
  // templates.
  void CloseAllDocuments(BOOL bEndSession);

  afx_msg void OnFileNew();

  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  CWnd* m_pMainWnd = nullptr;
  LPCTSTR m_pszAppName = nullptr;
  MSG m_msgCur;  // the last message taken; the quit message after Run

  DECLARE_MESSAGE_MAP()

 private:
  friend BOOL AfxWinInit(std::unique_ptr<orvela::platform::WindowSystem>, const CString&);
  friend void AfxWinTerm();
  CString m_strAppName;
  std::u16string m_cmdLine;
  std::vector<CDocTemplate*> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The framework's start-up: initialises, runs InitInstance and the message
// loop, and shuts down. When InitInstance fails the main window, if any, is
// destroyed, ExitInstance runs, and the result is that of ExitInstance, or 1
// where it gives 0: a start-up that failed never reports success.
// The window system learns the exit code (runEnded) before it is released.
int AfxWinMain(std::unique_ptr<orvela::platform::WindowSystem> windowSystem, const CString& commandLine);

// The halves of AfxWinMain, for driving an application step by step (tests,
// scripting). AfxWinInit takes the window system, gives the application
// object (if one exists) its instance handle, command line and title.
// AfxWinTerm destroys every window, document and template that is left and
// releases the window system; the framework can then be started again.
BOOL AfxWinInit(std::unique_ptr<orvela::platform::WindowSystem> windowSystem,
                const CString& commandLine = CString());
void AfxWinTerm();
BOOL AfxIsInitialized();
orvela::platform::WindowSystem* AfxGetWindowSystem();
// Whether a start-up that is still busy shows its first screen at once (a
// window system with a real clock), and bringing the display up to date
// while the program is busy and not taking events (see WindowSystem).
BOOL AfxShowsFirstScreenEarly();
void AfxPresentWhileBusy();

// Takes the events the window system has ready (waitEvents(0) while it
// delivers any) and handles every queued message, the timers that are due and
// the painting; it never waits and lets no time pass. Returns FALSE when the
// quit message was taken (its parameter in *pExitCode) or the window system
// has ended (exit code 0); TRUE otherwise.
BOOL AfxPumpPendingMessages(int* pExitCode = nullptr);
// One turn of the message loop: everything pending is handled, then the
// window system is waited on until the next timer falls due. FALSE once the
// loop has ended (the exit code in *pExitCode).
BOOL AfxStepMessageLoop(int* pExitCode = nullptr);
// The message loop of Run: returns the exit code.
int AfxRunMessageLoop();

// A modal message box: text from the current resource module (empty when the
// string is missing), caption the application title. Messages, timers and
// painting go on while it is open. Returns IDOK.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
