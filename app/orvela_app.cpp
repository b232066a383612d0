#include "app/orvela_app.h"

#include "app/command_line.h"
#include "app/language_module.h"
#include "app/main_frame.h"
#include "app/orvela_doc.h"
#include "app/resource.h"
#include "settings/settings_table.h"
#include "viewer/orvela_view.h"

BEGIN_MESSAGE_MAP(COrvelaApp, CWinApp)
END_MESSAGE_MAP()

namespace {

constexpr UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;
constexpr UINT kNoHelp = static_cast<UINT>(-1);

// The settings file lies beside the executable.
CString SettingsPathBeside(const CString& modulePath) {
  const int slash = modulePath.ReverseFind(u'/');
  if (slash < 0) return modulePath;
  return modulePath.Left(slash) + CString(u"/Orvela.INI");
}

}  // namespace

COrvelaApp::COrvelaApp()
    : CWinApp(nullptr), m_pTextFile(nullptr), m_hLangResource(nullptr), m_bStartupFailed(FALSE) {}

COrvelaApp::~COrvelaApp() = default;

BOOL COrvelaApp::InitInstance() {
  LoadLanguageModule(m_hInstance, m_hLangResource);
  AfxSetResourceHandle(m_hLangResource);

  LoadStdProfileSettings(4);

  char16_t modulePath[260] = {};
  ::GetModuleFileName(m_hInstance, modulePath, 260);
  m_strIniPath = SettingsPathBeside(CString(modulePath));

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COrvelaDoc),
                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(COrvelaView)));

  if (m_lpCmdLine == nullptr || m_lpCmdLine[0] == 0) {
    AfxMessageBox(IDS_NEED_FILENAME, MB_OK, kNoHelp);
    return FALSE;
  }

  CString path, title;
  SplitCommandLine(CString(m_lpCmdLine), path, title);

  m_pTextFile = new CTSMStdioFile;
  if (!m_pTextFile->Open(path, kReadDenyWrite, nullptr)) {
    delete m_pTextFile;
    m_pTextFile = nullptr;
    AfxMessageBox(IDS_FILE_NOT_FOUND, MB_OK, kNoHelp);
    return FALSE;
  }

  OnFileNew();

  // Without a frame there is nothing to finish; the framework has said why.
  if (m_pMainWnd == nullptr) {
    m_bStartupFailed = TRUE;
    return FALSE;
  }
  FinishMainFrame(title);

  if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
    if (auto* view = dynamic_cast<COrvelaView*>(frame->GetActiveView()); view && !view->m_lineIndex.IsReserved())
      m_bStartupFailed = TRUE;
  }
  return TRUE;
}

void COrvelaApp::FinishMainFrame(const CString& title) {
  CWnd* frame = m_pMainWnd;
  if (!title.IsEmpty()) frame->SetWindowText(title);

  RECT outer{};
  frame->GetWindowRect(&outer);
  const int x = ReadSetting(Setting(u"Window", u"PosX"), outer.left, m_strIniPath);
  const int y = ReadSetting(Setting(u"Window", u"PosY"), outer.top, m_strIniPath);
  frame->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  frame->SetMenu(nullptr);

  if (ReadSetting(Setting(u"Desktop", u"HideTaskBar"), m_strIniPath) != 0)
    ::SetWindowPos(frame->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

int COrvelaApp::ExitInstance() {
  if (m_pTextFile) {
    m_pTextFile->Close();
    delete m_pTextFile;
    m_pTextFile = nullptr;
  }
  UnloadLanguageModule(m_hInstance, m_hLangResource);
  const int code = CWinApp::ExitInstance();
  return m_bStartupFailed ? 1 : code;
}
