// The application's life: start-up, the message loop and its end, exit codes,
// and starting the framework again in the same process.
#include <gtest/gtest.h>

#include <functional>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

// Gives null instead of failing when there is no main window. Scripted events call it late, while
// the loop runs, because the frame does not exist yet when the table is built.
HWND MainFrame() { return AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr; }

// One whole run of the program. In the table an exitOverride of -1 goes with the code the run
// itself produces, while 3 and 5 are expected back unchanged.
struct RunCase {
  const char* name;
  bool initResult;
  int exitOverride;
  // Null leaves the script empty, so the fake's wait without a time limit returns false: no event
  // can ever come.
  std::function<void()> event;  // given by the window system while the loop waits
  int expected;
};

// The record is global, so it is reset before each test; otherwise the counts of one run would add
// to the next. Plain TEST_F tests share this fixture and must not call GetParam().
class AppRun : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    Rec() = Record{};
    InstallTestResources();
  }
  // Fake() is a bare pointer to an object that AfxWinMain has already released by now.
  void TearDown() override { Fake() = nullptr; }
};

TEST_P(AppRun, EndsWithTheExpectedCode) {
  const RunCase& c = GetParam();
  CTestApp app;
  app.initResult = c.initResult;
  app.exitCodeOverride = c.exitOverride;
  auto ws = std::make_unique<FakeWindowSystem>();
  // Taken before the move below, which hands ownership to AfxWinMain. The fake is gone when that
  // call returns, so the checks after it read only the test's own vector and the globals.
  FakeWindowSystem* fake = ws.get();
  Fake() = fake;
  if (c.event) fake->script.push_back(c.event);
  std::vector<int> ended;
  fake->onRunEnded = [&ended](int code) { ended.push_back(code); };
  EXPECT_EQ(AfxWinMain(std::move(ws), CString(u"file.txt")), c.expected);
  // The window system learns the exit code once, before it is released.
  EXPECT_EQ(ended, std::vector<int>{c.expected});
  // ExitInstance runs exactly once in each case, including those where InitInstance failed.
  EXPECT_EQ(Rec().exitInstanceCalls, 1);
  EXPECT_FALSE(AfxIsInitialized());
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(Rec().viewsAlive, 0);
  EXPECT_EQ(Rec().framesAlive, 0);
  EXPECT_EQ(Rec().docsAlive, 0);
}

// The last row shows which code wins: the loop ends with 0 from the quit, ExitInstance answers 5,
// and the run returns 5. A failed start-up gives 1 unless ExitInstance has its own code, as in the
// row with 3.
INSTANTIATE_TEST_SUITE_P(
    Ends, AppRun,
    ::testing::Values(
        RunCase{"start-up failed", false, -1, nullptr, 1},
        RunCase{"start-up failed with its own code", false, 3, nullptr, 3},
        RunCase{"user closes the frame", true, -1, [] { Fake()->client()->onCloseRequest(Fake()->lastFrame); }, 0},
        RunCase{"quit with a code", true, -1, [] { ::PostQuitMessage(7); }, 7},
        RunCase{"quit posted to the frame", true, -1, [] { ::PostMessage(MainFrame(), WM_QUIT, 9, 0); }, 9},
        RunCase{"destroy notification posted to the frame", true, -1,
                [] { ::PostMessage(MainFrame(), WM_DESTROY, 0, 0); }, 0},
        RunCase{"window system gone", true, -1, nullptr, 0},
        RunCase{"exit code of ExitInstance", true, 5, [] { ::PostQuitMessage(0); }, 5}),
    NameOf<RunCase>);

TEST_F(AppRun, AFailedStartUpDestroysTheMainWindowBeforeExitInstance) {
  CTestApp app;
  app.initResult = false;  // after the document, frame and view were made
  auto ws = std::make_unique<FakeWindowSystem>();
  Fake() = ws.get();
  EXPECT_EQ(AfxWinMain(std::move(ws), CString()), 1);
  EXPECT_TRUE(Rec().frameDestroyedAtExit);
  EXPECT_FALSE(Rec().mainWndAtExit);
}

using Lifecycle = FrameworkTest;

// There is no Start() here: these values must be in place before the application starts up.
TEST_F(Lifecycle, TheApplicationGetsCommandLineInstanceAndTitle) {
  EXPECT_EQ(app->m_hInstance, AfxGetInstanceHandle());
  ASSERT_NE(app->m_lpCmdLine, nullptr);
  EXPECT_EQ(CString(app->m_lpCmdLine), u"file.txt");
  ASSERT_NE(app->m_pszAppName, nullptr);
  EXPECT_EQ(CString(app->m_pszAppName), u"Folium");
}

TEST_F(Lifecycle, ADestroyNotificationPostedToTheMainFrameEndsTheLoop) {
  ASSERT_TRUE(Start());
  Pump();
  ASSERT_TRUE(::PostMessage(Frame()->GetSafeHwnd(), WM_DESTROY, 0, 0));
  // The preset -1 is no code the test expects, so the 0 below proves that the pump, returning
  // false for the end of the loop, stored it.
  int code = -1;
  EXPECT_FALSE(AfxPumpPendingMessages(&code));
  EXPECT_EQ(code, 0);
}

// A foreign window refuses WM_USER but accepts WM_QUIT, since a quit concerns the loop and not its
// target. The quit's wparam, 2, comes back as the exit code.
TEST_F(Lifecycle, PostingNeedsAWindowOfTheProgramExceptForTheQuit) {
  ASSERT_TRUE(Start());
  const NativeHandle host = fake->AddForeignWindow(u"Gantry");
  (void)host;
  HWND foreign = ::FindWindow(nullptr, u"Gantry");
  EXPECT_FALSE(::PostMessage(foreign, WM_USER, 0, 0));
  EXPECT_TRUE(::PostMessage(nullptr, WM_USER, 0, 0));  // to the thread: taken and dropped
  EXPECT_TRUE(::PostMessage(foreign, WM_QUIT, 2, 0));
  int code = -1;
  EXPECT_FALSE(AfxPumpPendingMessages(&code));
  EXPECT_EQ(code, 2);
}

TEST_F(Lifecycle, TheQuitIsTakenInOrderAfterTheHostWasTold) {
  // Escape's order: post the quit, then send to the host, which handles it
  // while the program's windows still exist.
  ASSERT_TRUE(Start());
  // Handles the messages left from start-up, so the quit posted below is met by the next pump.
  Pump();
  const NativeHandle host = fake->AddForeignWindow(u"Gantry");
  bool frameAliveWhenHostTold = false;
  // SendMessage reaches this through the fake's sendForeignMessage before it returns, whereas the
  // posted quit waits in the queue until the next pump. The main window must therefore still exist
  // here.
  fake->onForeignMessage = [&] { frameAliveWhenHostTold = AfxGetMainWnd() != nullptr; };
  ::PostMessage(Frame()->GetSafeHwnd(), WM_QUIT, 0, 0);
  ::SendMessage(::FindWindow(nullptr, u"Gantry"), 0x0400, 27, 0xC0010001);
  EXPECT_TRUE(frameAliveWhenHostTold);
  EXPECT_EQ(fake->foreignMessages[host].size(), 1u);
  int code = -1;
  EXPECT_FALSE(AfxPumpPendingMessages(&code));
  EXPECT_EQ(code, 0);
}

// Each round starts and ends the framework completely, so rounds two and three would show windows,
// templates or a clock kept from the round before.
TEST(FrameworkRestart, StartsAgainWithoutStateLeftOver) {
  for (int round = 0; round < 3; ++round) {
    Rec() = Record{};
    InstallTestResources();
    CTestApp app;
    auto ws = std::make_unique<FakeWindowSystem>();
    FakeWindowSystem* fake = ws.get();
    Fake() = fake;
    // The framework owns the fake from here until AfxWinTerm releases it, so fake may be read only
    // between the two calls.
    ASSERT_TRUE(AfxWinInit(std::move(ws), CString(u"x")));
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(fake->frames.size(), 1u);
    AfxPumpPendingMessages();
    EXPECT_EQ(fake->frame().paints.size(), 1u);
    CWnd* view = static_cast<CFrameWnd*>(AfxGetMainWnd())->GetActiveView();
    // The timer is left running on purpose: AfxWinTerm has to cope with one that nobody stopped.
    view->SetTimer(1, 100);
    EXPECT_TRUE(fake->frame().destroyed == false);
    AfxWinTerm();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(AfxIsInitialized());
    // The fake's clock starts at 1000, so 0 shows that the released window system is no longer
    // asked for the time.
    EXPECT_EQ(::GetTickCount(), 0u);
    EXPECT_EQ(Rec().viewsAlive, 0);
    EXPECT_EQ(Rec().framesAlive, 0);
    EXPECT_EQ(Rec().docsAlive, 0);
    EXPECT_TRUE(app.GetDocTemplates().empty());
    Fake() = nullptr;
  }
}

TEST(WindowFunctions, GetModuleFileNameCutsToTheBuffer) {
  const CString full = AfxGetModuleFileName(AfxGetInstanceHandle());
  // Makes sure the five-character buffer below really is too small for the path.
  ASSERT_GT(full.GetLength(), 4);
  char16_t buffer[260];
  EXPECT_EQ(::GetModuleFileName(AfxGetInstanceHandle(), buffer, 260), static_cast<DWORD>(full.GetLength()));
  EXPECT_EQ(CString(buffer), full);
  char16_t small[5];
  // Five places hold four characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(::GetModuleFileName(AfxGetInstanceHandle(), small, 5), 4u);
  EXPECT_EQ(CString(small), full.Left(4));
}

}  // namespace
}  // namespace fwtest
