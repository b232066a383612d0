/*
 * Supplies a small document, frame, view and application that write what happens to them into the
 * shared Record, and the fixture that runs them on a fake window system. SetUp resets the Record,
 * installs resources and hands the fake to the framework; Start then runs InitInstance, which
 * registers the template and opens a document. The view's handlers both log to the Record and read
 * its switches, so a test sets those before the step they affect. TearDown ends the framework and
 * checks that no document, frame or view is left alive.
 */
#include "tests/framework/test_app.h"

#include <string>

namespace fwtest {

Record& Rec() {
  static Record record;
  return record;
}

// Returns a reference to the pointer so that the fixture can set and clear it. It is null outside
// a running test, which is why the handlers check it first.
FakeWindowSystem*& Fake() {
  static FakeWindowSystem* fake = nullptr;
  return fake;
}

// The constructor is protected, so the template creates the document through its runtime class.
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
END_MESSAGE_MAP()

CTestDoc::CTestDoc() { ++Rec().docsAlive; }
CTestDoc::~CTestDoc() { --Rec().docsAlive; }
void CTestDoc::SetTitle(LPCTSTR lpszTitle) {
  Rec().docTitlesSet.push_back(lpszTitle);
  CDocument::SetTitle(lpszTitle);
}

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_COMMAND(kCmdFrameOnly, &CTestFrame::OnFrameOnly)
  ON_COMMAND(kCmdPageDown, &CTestFrame::OnPageDownInFrame)
END_MESSAGE_MAP()

CTestFrame::CTestFrame() { ++Rec().framesAlive; }
CTestFrame::~CTestFrame() { --Rec().framesAlive; }
BOOL CTestFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // Clears the bits 0x00CF0000 and keeps the rest. The base class gets the changed structure, so
  // this has to come before the call.
  cs.style &= static_cast<LONG>(0xFF30FFFF);
  return CFrameWnd::PreCreateWindow(cs);
}
void CTestFrame::OnFrameOnly() { Rec().log.push_back("frame:" + std::to_string(kCmdFrameOnly)); }
// The view's map has kCmdPageDown too, but its handler writes to commands and this one to log, so
// a test can tell which of them ran.
void CTestFrame::OnPageDownInFrame() { Rec().log.push_back("frame:pagedown"); }

IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
  ON_COMMAND(kCmdDown, &CTestView::OnDown)
  ON_COMMAND(kCmdPageDown, &CTestView::OnPageDown)
  ON_COMMAND(kCmdCtrlPageDown, &CTestView::OnCtrlPageDown)
  ON_COMMAND(kCmdCtrlRight, &CTestView::OnCtrlRight)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_MESSAGE(kUserMessage, &CTestView::OnUserMessage)
END_MESSAGE_MAP()

void CTestView::OnKeyDown(UINT nChar, UINT, UINT) { Rec().log.push_back("keydown " + std::to_string(nChar)); }
void CTestView::OnChar(UINT nChar, UINT, UINT) { Rec().log.push_back("char " + std::to_string(nChar)); }

CTestView::CTestView() { ++Rec().viewsAlive; }
CTestView::~CTestView() { --Rec().viewsAlive; }

void CTestView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  Record& r = Rec();
  ++r.initialUpdates;
  r.mainWndAtInitialUpdate = AfxGetMainWnd();
  r.parentFrameAtInitialUpdate = GetParentFrame();
  r.frameVisibleAtInitialUpdate = GetParentFrame()->IsWindowVisible() != FALSE;
  // Replaces the whole style word, so the WS_VISIBLE bit goes as well.
  if (r.replaceFrameStyle) ::SetWindowLong(GetParentFrame()->GetSafeHwnd(), GWL_STYLE, 0x00880000);
  // Without the switch m_font has no handle, and OnDraw then draws with the default font.
  if (r.createFont) m_font.CreateFont(-12, 0, 0, 0, 500, 0, 0, 0, 1, 1, 0, 0, 0, u"Courier New");
}

void CTestView::OnDraw(CDC* pDC) {
  Rec().log.push_back("paint");
  pDC->SelectObject(&m_font);
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  int y = 0;
  for (const CString& s : Rec().rows) {
    const CSize extent = pDC->GetTextExtent(s, s.GetLength());
    CRect clip(0, y, extent.cx, y + extent.cy);
    pDC->ExtTextOut(0, y, ETO_CLIPPED, &clip, s, static_cast<UINT>(s.GetLength()), nullptr);
    // Rows are spaced by height plus leading; with the font above that is 12 + 2 = 14.
    y += tm.tmHeight + tm.tmExternalLeading;
  }
}

void CTestView::OnDown() { Rec().commands.push_back(kCmdDown); }
void CTestView::OnPageDown() { Rec().commands.push_back(kCmdPageDown); }
void CTestView::OnCtrlPageDown() { Rec().commands.push_back(kCmdCtrlPageDown); }
void CTestView::OnCtrlRight() { Rec().commands.push_back(kCmdCtrlRight); }

void CTestView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  Rec().sizes.emplace_back(cx, cy);
}

// The order decides when the next tick is due. The tick is recorded first, then the clock moves on
// by the handler's work, and only then is the timer set anew. With a tick at 5200, 150 ms of work
// and a new interval of 120, the next is due at 5200 + 150 + 120 = 5470.
void CTestView::OnTimer(UINT_PTR nIDEvent) {
  Rec().log.push_back("timer:" + std::to_string(nIDEvent));
  Rec().timerTicks.push_back(::GetTickCount());
  if (Fake()) Fake()->clock += Rec().timerWorkMs;
  if (Rec().timerSetAnewMs != 0) SetTimer(nIDEvent, Rec().timerSetAnewMs);
  Default();
}

LRESULT CTestView::OnUserMessage(WPARAM wParam, LPARAM) {
  Rec().log.push_back("user:" + std::to_string(wParam));
  return 0;
}

BOOL CTestApp::InitInstance() {
  // Registered before OnFileNew, which needs a template to create the document from.
  AddDocTemplate(new CSingleDocTemplate(kTemplateId, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                                        RUNTIME_CLASS(CTestView)));
  if (openDocument) OnFileNew();
  // The result comes after the document was opened, so a test can have InitInstance fail with a
  // frame already there.
  return initResult ? TRUE : FALSE;
}

int CTestApp::ExitInstance() {
  ++Rec().exitInstanceCalls;
  Rec().mainWndAtExit = AfxGetMainWnd() != nullptr;
  // lastFrame is tested first because no frame exists when openDocument is false.
  Rec().frameDestroyedAtExit = Fake() && Fake()->lastFrame && Fake()->frame().destroyed;
  const int code = CWinApp::ExitInstance();
  // Any negative override means that the base class's code is returned.
  return exitCodeOverride >= 0 ? exitCodeOverride : code;
}

void InstallTestResources() {
  CResourceModule res;
  // Seven fields divided by newlines. Their position tells them apart, so the empty ones must keep
  // their newline.
  res.strings[kTemplateId] = u"Folium\n\nOrvela\n\n\nOrvela.Document\nOrvela Document";
  res.strings[AFX_IDS_APP_TITLE] = u"Folium";
  res.strings[AFX_IDP_FAILED_TO_CREATE_DOC] = u"Failed to create empty document.";
  res.strings[100] = u"This program needs a filename like parameter.";
  res.menus[kTemplateId] = {MenuItem{u"&File", 0, {MenuItem{u"E&xit", ID_APP_EXIT, {}}}}};
  // The entry for 32775 has no handler in the maps of the frame or the view.
  res.accelerators[kTemplateId] = {
      {0x03, VK_DOWN, kCmdDown},           {0x03, VK_NEXT, kCmdPageDown},
      {0x0B, VK_NEXT, kCmdCtrlPageDown},   {0x03, VK_RIGHT, 32775},
      {0x0B, VK_RIGHT, kCmdCtrlRight},     {0x03, 'Q', kCmdFrameOnly},
  };
  const std::vector<std::uint8_t> image = res.ToImage();
  AfxSetExecutableResources(image.data(), image.size());
  AfxSetResourceHandle(AfxGetInstanceHandle());
}

void FrameworkTest::SetUp() {
  Rec() = Record{};
  InstallTestResources();
  app = std::make_unique<CTestApp>();
  auto ws = std::make_unique<FakeWindowSystem>();
  // Kept before the move below, which hands ownership to the framework and leaves ws null.
  fake = ws.get();
  Fake() = fake;
  ASSERT_TRUE(AfxWinInit(std::move(ws), CString(u"file.txt")));
}

void FrameworkTest::TearDown() {
  // The framework ends while the application and Fake() still exist, as ExitInstance uses both.
  // The counts are checked last, when everything should be destroyed.
  AfxWinTerm();
  Fake() = nullptr;
  app.reset();
  EXPECT_EQ(Rec().viewsAlive, 0);
  EXPECT_EQ(Rec().framesAlive, 0);
  EXPECT_EQ(Rec().docsAlive, 0);
}

BOOL FrameworkTest::Start() { return app->InitInstance(); }

}  // namespace fwtest
