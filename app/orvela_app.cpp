#include "app/orvela_app.h"

#include "app/command_line.h"
#include "app/input_opening.h"
#include "app/language_module.h"
#include "app/main_frame.h"
#include "app/orvela_doc.h"
#include "app/resource.h"
#include "settings/settings_table.h"
#include "app/settings_location.h"
#include "viewer/orvela_view.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(COrvelaApp, CWinApp)
END_MESSAGE_MAP()

namespace {

constexpr UINT kNoHelp = static_cast<UINT>(-1);

// A settings file that is there but cannot be read is passed over; the user
// is told, since the file they meant to use is not the one in force.
void ReportUnreadableSettings(const orvela::settings::SettingsFileChoice& choice) {
  const std::size_t end = choice.chosen >= 0 ? static_cast<std::size_t>(choice.chosen) : choice.candidates.size();
  for (std::size_t i = 0; i < end; ++i) {
    const auto& c = choice.candidates[i];
    if (c.access == orvela::platform::Readability::Unreadable)
      std::fprintf(stderr, "orvela: the settings file %s cannot be read (%s); passed over\n", c.path.c_str(),
                   c.why.c_str());
  }
}

}  // namespace

COrvelaApp::COrvelaApp()
    : CWinApp(nullptr), m_pTextFile(nullptr), m_hLangResource(nullptr), m_bStartupFailed(FALSE) {}

COrvelaApp::~COrvelaApp() = default;

BOOL COrvelaApp::InitInstance() {
  LoadLanguageModule(m_hInstance, m_hLangResource);
  AfxSetResourceHandle(m_hLangResource);

  const orvela::settings::SettingsFileChoice settings = SettingsFileChoiceOfThisRun();
  ReportUnreadableSettings(settings);
  m_strIniPath = CString::FromUtf8(settings.path);

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COrvelaDoc),
                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(COrvelaView)));

  if (m_lpCmdLine == nullptr || m_lpCmdLine[0] == 0) {
    AfxMessageBox(IDS_NEED_FILENAME, MB_OK, kNoHelp);
    return FALSE;
  }

  CString path, title;
  if (m_bWholeArguments) {
    path = m_strArgumentPath;
    title = m_strArgumentTitle;
  } else {
    SplitCommandLine(CString(m_lpCmdLine), path, title);
  }

  // A file opens as it always has; "-" and compressed files open through a
  // spool, which may have its own reason to give for failing.
  m_pTextFile = new CTSMStdioFile;
  CString failure;
  if (!OpenViewedInput(*m_pTextFile, path, m_strIniPath, failure)) {
    delete m_pTextFile;
    m_pTextFile = nullptr;
    if (failure.IsEmpty())
      AfxMessageBox(IDS_FILE_NOT_FOUND, MB_OK, kNoHelp);
    else
      AfxMessageBox(failure, MB_OK, kNoHelp);
    return FALSE;
  }

  m_strFrameTitle = title;
  OnFileNew();

  // Without a frame there is nothing to finish; the framework has said why.
  if (m_pMainWnd == nullptr) {
    m_bStartupFailed = TRUE;
    return FALSE;
  }
  if (!m_bFrameFinished) FinishMainFrame(title);

  if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
    if (auto* view = dynamic_cast<COrvelaView*>(frame->GetActiveView()); view && !view->m_lineIndex.IsReserved())
      m_bStartupFailed = TRUE;
  }
  return TRUE;
}

void COrvelaApp::ShowMainFrameEarly() {
  if (m_pMainWnd == nullptr || m_bFrameFinished) return;
  // Finished before it is shown, the frame appears where and as it stays.
  FinishMainFrame(m_strFrameTitle);
  m_pMainWnd->ShowWindow(SW_SHOW);
}

void COrvelaApp::FinishMainFrame(const CString& title) {
  m_bFrameFinished = TRUE;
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
