// A tiny document, frame, view and application for the framework's tests,
// with a fixture that starts the framework on the fake window system.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "framework/afxwin.h"
#include "tests/framework/fake_window_system.h"

namespace fwtest {

inline constexpr UINT kTemplateId = 104;
inline constexpr UINT kCmdDown = 32769;
inline constexpr UINT kCmdPageDown = 32771;
inline constexpr UINT kCmdCtrlPageDown = 32772;
inline constexpr UINT kCmdCtrlRight = 32777;
inline constexpr UINT kCmdFrameOnly = 32790;  // handled by the frame, not the view
inline constexpr UINT kUserMessage = WM_USER + 1;

// What the test classes saw, reset by the fixture.
struct Record {
  std::vector<std::string> log;  // order of messages, timers and paints
  std::vector<UINT> commands;
  std::vector<std::pair<int, int>> sizes;  // the view's WM_SIZE
  std::vector<DWORD> timerTicks;
  CWnd* mainWndAtInitialUpdate = nullptr;
  CFrameWnd* parentFrameAtInitialUpdate = nullptr;
  bool frameVisibleAtInitialUpdate = true;
  int initialUpdates = 0;
  int viewsAlive = 0, framesAlive = 0, docsAlive = 0;
  int exitInstanceCalls = 0;
  bool frameDestroyedAtExit = false;  // the window system's frame, when ExitInstance ran
  bool mainWndAtExit = false;
  std::vector<CString> docTitlesSet;
  // Behaviour switches.
  bool replaceFrameStyle = false;  // the view's first update replaces the frame's style
  DWORD timerWorkMs = 0;           // time each timer tick takes
  UINT timerSetAnewMs = 0;         // after its work, a tick sets its timer anew with this interval
  std::vector<CString> rows;       // what the view draws
  bool createFont = false;
};
Record& Rec();
FakeWindowSystem*& Fake();

class CTestDoc : public CDocument {
 protected:
  CTestDoc();
  DECLARE_DYNCREATE(CTestDoc)
 public:
  ~CTestDoc() override;
  void SetTitle(LPCTSTR lpszTitle) override;
  DECLARE_MESSAGE_MAP()
};

class CTestFrame : public CFrameWnd {
 protected:
  CTestFrame();
  DECLARE_DYNCREATE(CTestFrame)
 public:
  ~CTestFrame() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg void OnFrameOnly();
  afx_msg void OnPageDownInFrame();
  DECLARE_MESSAGE_MAP()
};

class CTestView : public CView {
 protected:
  CTestView();
  DECLARE_DYNCREATE(CTestView)
 public:
  ~CTestView() override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  CFont m_font;

 protected:
  afx_msg void OnDown();
  afx_msg void OnPageDown();
  afx_msg void OnCtrlPageDown();
  afx_msg void OnCtrlRight();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnUserMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override;
  int ExitInstance() override;
  bool initResult = true;
  bool openDocument = true;
  int exitCodeOverride = -1;
};

// The resources of the test program: document string, title, menu,
// accelerator table and two messages.
void InstallTestResources();

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the framework and runs InitInstance.
  BOOL Start();
  void Pump() { AfxPumpPendingMessages(); }
  CFrameWnd* Frame() const { return static_cast<CFrameWnd*>(AfxGetMainWnd()); }
  CTestView* View() const { return static_cast<CTestView*>(Frame()->GetActiveView()); }
  WindowSystemClient& Client() const { return *fake->client(); }

  std::unique_ptr<CTestApp> app;
  FakeWindowSystem* fake = nullptr;
};

}  // namespace fwtest

namespace fwtest {
// A test name from a case's description.
inline std::string CaseName(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}
template <class Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  return CaseName(info.param.name);
}
}  // namespace fwtest
