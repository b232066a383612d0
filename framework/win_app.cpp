/*
 * Runs an application from start-up to shutdown around one registered CWinApp object. AfxWinMain
 * starts the session, calls InitInstance, then Run or the failure path, reports the exit code and
 * tears everything down. The application object must exist before AfxWinInit to receive its
 * instance handle, command line and name. Most of the free functions work on the current session
 * and do nothing, or give null or FALSE, when there is none.
 */
#include "framework/win_app.h"

#include "framework/afx_session.h"
#include "framework/afxres.h"
#include "framework/doc_template.h"
#include "framework/resources.h"
#include "framework/wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    // This points into m_strAppName's own buffer, so it must be set again whenever that string
    // changes.
    m_pszAppName = m_strAppName;
  }
  g_app = this;
}

CWinApp::~CWinApp() {
  for (CDocTemplate* t : m_templates) delete t;
  m_templates.clear();
  // A later application object may have registered itself; its entry must stay.
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // The loop's result is dropped: ExitInstance reads the code from m_msgCur, so the loop must
  // leave the quit message there.
  AfxRunMessageLoop();
  return ExitInstance();
}

int CWinApp::ExitInstance() {
  // The recent-file list is never written anywhere.
  return static_cast<int>(static_cast<std::int64_t>(m_msgCur.wParam));
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  // The target window is asked first, then its parents outwards; the first to return TRUE consumes
  // the message.
  for (CWnd* wnd = CWnd::FromHandle(pMsg->hwnd); wnd; wnd = wnd->GetParent())
    if (wnd->PreTranslateMessage(pMsg)) return TRUE;
  return FALSE;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (!pTemplate) return;
  pTemplate->LoadTemplate();
  m_templates.push_back(pTemplate);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (CDocTemplate* t : m_templates) t->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew() {
  if (m_templates.empty()) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return;
  }
  m_templates.front()->OpenDocumentFile(nullptr);
}

BOOL AfxIsInitialized() { return afx::Current() ? TRUE : FALSE; }

orvela::platform::WindowSystem* AfxGetWindowSystem() {
  afx::Session* s = afx::Current();
  return s ? &s->ws() : nullptr;
}

BOOL AfxShowsFirstScreenEarly() {
  afx::Session* s = afx::Current();
  return s && !s->windowSystemEnded && s->ws().showsFirstScreenEarly() ? TRUE : FALSE;
}

void AfxPresentWhileBusy() {
  if (afx::Session* s = afx::Current(); s && !s->windowSystemEnded) s->ws().presentWhileBusy();
}

BOOL AfxWinInit(std::unique_ptr<orvela::platform::WindowSystem> windowSystem, const CString& commandLine) {
  if (afx::Current() || !windowSystem) return FALSE;
  afx::StartSession(std::move(windowSystem));
  if (CWinApp* app = g_app) {
    app->m_hInstance = AfxGetInstanceHandle();
    // The application keeps its own copy because m_lpCmdLine is a writable pointer that must
    // outlive the commandLine argument.
    app->m_cmdLine.assign(commandLine.view());
    app->m_lpCmdLine = app->m_cmdLine.data();
    app->m_msgCur = MSG{};
    app->m_pMainWnd = nullptr;
    if (!app->m_pszAppName) {
      // The application's name: its title, else the executable's file name.
      if (!AfxLoadExecutableString(AFX_IDS_APP_TITLE, app->m_strAppName) || app->m_strAppName.IsEmpty()) {
        const CString path = AfxGetModuleFileName(AfxGetInstanceHandle());
        // For "/opt/app/demo" the last slash is at 8, so Mid(9) gives "demo". Without a slash, -1
        // + 1 keeps the whole path.
        app->m_strAppName = path.Mid(path.ReverseFind(u'/') + 1);
      }
      app->m_pszAppName = app->m_strAppName;
    }
  }
  return TRUE;
}

void AfxWinTerm() {
  afx::Session* s = afx::Current();
  if (!s) return;
  CWinApp* app = g_app;
  if (app) app->CloseAllDocuments(TRUE);
  for (CWnd* wnd : s->Windows())
    if (wnd->m_hWnd && !wnd->GetParent()) wnd->DestroyWindow();
  // Windows destroyed above may only have queued their deletion, so the queue is emptied while the
  // session still exists.
  s->DeleteDeferred();
  if (app) {
    for (CDocTemplate* t : app->m_templates) delete t;
    app->m_templates.clear();
    app->m_pMainWnd = nullptr;
  }
  afx::EndSession();
}

int AfxWinMain(std::unique_ptr<orvela::platform::WindowSystem> windowSystem, const CString& commandLine) {
  if (!AfxWinInit(std::move(windowSystem), commandLine)) return 1;
  CWinApp* app = AfxGetApp();
  int code = 1;
  if (!app) {
    // AfxWinInit has already started a session, which must be ended even with no application to
    // run.
    AfxWinTerm();
    return code;
  }
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    // AfxWinInit cleared m_msgCur, so if no message was taken the base version gives 0, which
    // becomes 1 below. An override that returns 3 keeps its 3.
    code = app->ExitInstance();
    // A start-up that failed must not report success.
    if (code == 0) code = 1;
  } else {
    code = app->Run();
  }
  if (orvela::platform::WindowSystem* ws = AfxGetWindowSystem()) ws->runEnded(code);
  AfxWinTerm();
  return code;
}
