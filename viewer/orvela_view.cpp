// Construction, the settings half of the first update, and Escape.
#include "viewer/orvela_view.h"

#include "app/input_opening.h"
#include "app/orvela_app.h"
#include "app/resource.h"
#include "settings/settings_table.h"
#include "viewer/parallel_index.h"

IMPLEMENT_DYNCREATE(COrvelaView, CView)

BEGIN_MESSAGE_MAP(COrvelaView, CView)
  ON_COMMAND(ID_KEY_CTRL_PAGEDOWN, &COrvelaView::OnLastPage)
  ON_COMMAND(ID_KEY_CTRL_PAGEUP, &COrvelaView::OnFirstPage)
  ON_COMMAND(ID_KEY_DOWN, &COrvelaView::OnLineDown)
  ON_COMMAND(ID_KEY_PAGEDOWN, &COrvelaView::OnPageDown)
  ON_COMMAND(ID_KEY_PAGEUP, &COrvelaView::OnPageUp)
  ON_COMMAND(ID_KEY_UP, &COrvelaView::OnLineUp)
  ON_WM_SIZE()
  ON_COMMAND(ID_KEY_LEFT, &COrvelaView::OnColumnLeft)
  ON_COMMAND(ID_KEY_RIGHT, &COrvelaView::OnColumnRight)
  ON_WM_VSCROLL()
  ON_COMMAND(ID_KEY_CTRL_LEFT, &COrvelaView::OnLineStart)
  ON_COMMAND(ID_KEY_CTRL_RIGHT, &COrvelaView::OnCtrlRight)
  ON_WM_TIMER()
  ON_COMMAND(ID_KEY_ESCAPE, &COrvelaView::OnEscape)
  ON_COMMAND(ID_KEY_HOME, &COrvelaView::OnFirstPage)
  ON_COMMAND(ID_KEY_END, &COrvelaView::OnLastPage)
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

constexpr LONG kFrameStyleWithTitle = WS_CAPTION | WS_SYSMENU;
constexpr LONG kFrameStyleThinBorder = WS_BORDER | WS_SYSMENU;
constexpr UINT kHostMessage = 0x0400;
constexpr WPARAM kEscapeKey = 27;
constexpr LPARAM kEscapeKeyUp = 0xC0010001;  // repeat 1, scan code 1, key released
// How often the status line shown while the first pass runs is brought up to date.
constexpr auto kEarlyStatusEvery = std::chrono::milliseconds(100);

const CString& IniPath() { return static_cast<COrvelaApp*>(AfxGetApp())->m_strIniPath; }

}  // namespace

COrvelaView::COrvelaView()
    : m_nVisibleRows(10),
      m_nTopLine(0),
      m_nTabSize(static_cast<UINT>(ReadSetting(Setting(u"Tab", u"NumSpaces"), IniPath()))),
      m_cyClient(0),
      m_nFirstColumn(0),
      m_nMaxLines(0),
      m_nTimerId(0),
      m_nextIndexPos(0),
      m_bStatusLine(FALSE),
      m_bLineNumbers(FALSE),
      m_bFollow(FALSE),
      m_bHelp(FALSE),
      m_bFileReplaced(FALSE),
      m_bIndexAtEnd(FALSE),
      m_nIndexStart(0),
      m_nGutterDigits(1) {
  m_prompt.onChange = [this]() {
    if (m_hWnd) Invalidate(TRUE);
  };
}

COrvelaView::~COrvelaView() {
  m_indexFiller.Stop();  // its workers write to the index until they are stopped
  m_lineIndex.Release();
  if (m_nTimerId != 0 && m_hWnd) KillTimer(m_nTimerId);
  m_nTimerId = 0;
}

void COrvelaView::AttachLineNumbers() {
  CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile;
  const UINT unit = file->m_bUnicode ? 2 : 1;
  if (m_numbers.UnitBytes() == unit && m_bNumbersAttached) return;
  m_numbers.Attach(file->m_hFile, unit, [this](UINT i) { return m_lineIndex.At(i); });
  // Counting a long stretch of lines takes as many threads as indexing.
  m_numbers.SetThreads(orvela::viewer::IndexThreads(ReadSetting(Setting(u"Index", u"Threads"), IniPath())));
  m_bNumbersAttached = TRUE;
}

void COrvelaView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // Input through a spool is named for what it is, and says whether it ended.
  if (CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile; file && file->Spool())
    m_statusHooks.source = [file] { return InputStatusSource(*file); };
  m_statusHooks.search = [this] { return orvela::viewer::SearchStatusText(m_search); };
  const CString& ini = IniPath();
  CWnd* frame = AfxGetMainWnd();
  HWND hFrame = frame ? frame->GetSafeHwnd() : nullptr;

  // The [View] settings come first: the status line's row is taken from
  // the rows that the size notification below computes.
  m_bStatusLine = ReadSetting(Setting(u"View", u"StatusLine"), ini) != 0;
  m_bLineNumbers = ReadSetting(Setting(u"View", u"LineNumbers"), ini) != 0;
  const BOOL follow = ReadSetting(Setting(u"View", u"Follow"), ini) != 0;
  if (m_bStatusLine) m_cyClient = 0;  // rows computed before this count anew

  const int titlebar = ReadSetting(Setting(u"Window", u"Titlebar"), ini);
  ::SetWindowLong(hFrame, GWL_STYLE, titlebar != 0 ? kFrameStyleWithTitle : kFrameStyleThinBorder);

  // The font comes before the geometry: the size notification of the move
  // measures the rows with it.
  const int size = ReadSetting(Setting(u"Font", u"nSize"), ini);
  const int weight = ReadSetting(Setting(u"Font", u"nWeight"), ini);
  constexpr const SettingRow& faceName = Setting(u"Font", u"FaceName");
  char16_t face[faceName.capacity];
  ReadSetting(faceName, face, ini);
  m_font.CreateFont(-size, 0, 0, 0, weight, 0, 0, 0, 1, 1, 0, 0, 0, face);

  const int x = ReadSetting(Setting(u"ScreenPosition", u"x"), ini);
  const int y = ReadSetting(Setting(u"ScreenPosition", u"y"), ini);
  const int width = ReadSetting(Setting(u"ScreenPosition", u"Width"), ini);
  const int height = ReadSetting(Setting(u"ScreenPosition", u"Height"), ini);
  if (frame) frame->MoveWindow(x, y, width, height, TRUE);

  if (!AllocateLineIndex()) return;
  AttachLineNumbers();
  m_bFollowAtStart = follow;
  m_bInFirstPass = TRUE;
  RunFirstIndexPass();
  m_bInFirstPass = FALSE;
  AttachLineNumbers();

  ComposeFirstScreen();
  if (follow) ToggleFollow();
  ReportInputStop();
}

void COrvelaView::ComposeFirstScreen() {
  SetScrollRange(SB_VERT, 0, kScrollRange, TRUE);
  ::SetWindowLong(m_hWnd, GWL_STYLE, ::GetWindowLong(m_hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_HSCROLL));
  ComposePage();
  UpdateScrollBar();
}

void COrvelaView::ShowFirstScreenEarly() {
  if (m_bFirstScreenShown) {
    // As a tick does, the pass moves the thumb and, now and then, the
    // status line and the gutter; the rows stay.
    UpdateScrollBar();
    if (NumberingWanted() && std::chrono::steady_clock::now() >= m_nextEarlyStatus) {
      RefreshStatus();
      UpdateWindow();
      m_nextEarlyStatus = std::chrono::steady_clock::now() + kEarlyStatusEvery;
    }
    AfxPresentWhileBusy();
    return;
  }
  if (m_bFollowAtStart || !AfxShowsFirstScreenEarly()) return;
  if (m_lineIndex.Count() < static_cast<UINT>(m_nVisibleRows > 0 ? m_nVisibleRows : 0)) return;
  m_bFirstScreenShown = TRUE;
  // The closing steps of the first update, done now as well: each of them
  // gives the same result again at the end of the pass. Composition (also
  // that of a frame that finishing resizes) moves the read position, from
  // which the pass goes on.
  CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile;
  const ULONGLONG resume = file->GetReadPosition();
  AttachLineNumbers();
  ComposeFirstScreen();
  static_cast<COrvelaApp*>(AfxGetApp())->ShowMainFrameEarly();
  UpdateWindow();
  AfxPresentWhileBusy();
  file->Seek(static_cast<LONGLONG>(resume), CFile::begin);
  m_nextEarlyStatus = std::chrono::steady_clock::now() + kEarlyStatusEvery;
}

void COrvelaView::OnEscape() {
  CWnd* frame = AfxGetMainWnd();
  ::PostMessage(frame ? frame->GetSafeHwnd() : nullptr, WM_QUIT, 0, 0);
  HWND host = ::FindWindow(nullptr, u"Gantry");
  if (host) ::SendMessage(host, kHostMessage, kEscapeKey, kEscapeKeyUp);
}
