// Message maps: dispatch to the most derived entry, chaining to the base
// class's table, commands by id, and default processing of the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/afxwin.h"
#include "tests/framework/test_app.h"

namespace {

// The handlers below append here, and a test must clear it first because it outlives each test.
std::vector<std::string> g_calls;

class CBaseWnd : public CWnd {
 public:
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    g_calls.push_back("base size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnOne() { g_calls.push_back("base one"); }
  afx_msg void OnTwo() { g_calls.push_back("base two"); }
  afx_msg void OnTimer(UINT_PTR id) { g_calls.push_back("base timer " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};

// CWnd is named as the base, so a message without an entry here goes on to CWnd's table.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_WM_SIZE()
  ON_COMMAND(1, &CBaseWnd::OnOne)
  ON_COMMAND(2, &CBaseWnd::OnTwo)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  // Named differently from OnOne on purpose of the check: the id 1 in the map makes it the
  // override, since neither handler is virtual.
  afx_msg void OnOneAgain() { g_calls.push_back("derived one"); }
  afx_msg void OnTimer(UINT_PTR id) { g_calls.push_back("derived timer " + std::to_string(id)); }
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    g_calls.push_back("derived vscroll " + std::to_string(code) + " " + std::to_string(pos) +
                      (bar ? " bar" : " nobar"));
  }
  DECLARE_MESSAGE_MAP()
};

// There is no entry for command 2 or WM_SIZE, so those are found one table further down, in
// CBaseWnd.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_COMMAND(1, &CDerivedWnd::OnOneAgain)
  ON_WM_TIMER()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

// A class with an empty map of its own: everything comes from the base.
class CEmptyMapWnd : public CDerivedWnd {
  DECLARE_MESSAGE_MAP()
};
// An empty table must pass the search on to CDerivedWnd instead of ending it.
BEGIN_MESSAGE_MAP(CEmptyMapWnd, CDerivedWnd)
END_MESSAGE_MAP()

struct DispatchCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  const char* expected;  // null: nothing handled it
};

class MessageMapDispatch : public ::testing::TestWithParam<DispatchCase> {};

// The objects have no window; WindowProc is called on them directly. The second variant repeats
// the case with CEmptyMapWnd, where one more empty level must not change the result.
TEST_P(MessageMapDispatch, ReachesTheMostDerivedEntry) {
  const DispatchCase& c = GetParam();
  for (int variant = 0; variant < 2; ++variant) {
    g_calls.clear();
    CDerivedWnd derived;
    CEmptyMapWnd empty;
    CWnd& target = variant == 0 ? static_cast<CWnd&>(derived) : static_cast<CWnd&>(empty);
    target.WindowProc(c.message, c.wParam, c.lParam);
    if (c.expected) {
      // Exactly one call: an overridden base entry must not run as well.
      ASSERT_EQ(g_calls.size(), 1u) << c.name;
      EXPECT_EQ(g_calls[0], c.expected) << c.name;
    } else {
      EXPECT_TRUE(g_calls.empty()) << c.name;
    }
  }
}

// For commands the low word of wParam is the id. For WM_VSCROLL the low word is the scroll code,
// SB_THUMBPOSITION being 4, and the high word the position 12345; lParam 0 gives a null bar.
// WM_SIZE has the width 320 in the low word of lParam.
INSTANTIATE_TEST_SUITE_P(
    Entries, MessageMapDispatch,
    ::testing::Values(
        DispatchCase{"command overridden", WM_COMMAND, MAKEWPARAM(1, 1), 0, "derived one"},
        DispatchCase{"command inherited", WM_COMMAND, MAKEWPARAM(2, 1), 0, "base two"},
        DispatchCase{"command unknown", WM_COMMAND, MAKEWPARAM(3, 1), 0, nullptr},
        DispatchCase{"size from the base map", WM_SIZE, 0, MAKELPARAM(320, 200), "base size 0 320x200"},
        DispatchCase{"timer overridden", WM_TIMER, 7, 0, "derived timer 7"},
        DispatchCase{"vscroll code and position", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12345), 0,
                     "derived vscroll 4 12345 nobar"},
        DispatchCase{"message without entry", WM_USER + 5, 0, 0, nullptr}),
    fwtest::NameOf<DispatchCase>);

TEST(MessageMap, CommandsRouteThroughOnCmdMsg) {
  g_calls.clear();
  CDerivedWnd wnd;
  // Command 2 is in the base's map only, and the result TRUE reports that a handler ran. Command 9
  // is in neither map, so it must return FALSE and leave no trace in g_calls.
  EXPECT_TRUE(wnd.OnCmdMsg(2, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(wnd.OnCmdMsg(9, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(g_calls, std::vector<std::string>{"base two"});
  // A window message entry is never taken for a command of the same number.
  EXPECT_EQ(wnd.FindCommandEntry(WM_SIZE), nullptr);
  // The lookup also follows the chain, as WM_SIZE has its entry in CBaseWnd's map.
  EXPECT_NE(wnd.FindMessageEntry(WM_SIZE), nullptr);
  // The maps do hold commands, but these must not be found as plain window messages.
  EXPECT_EQ(wnd.FindMessageEntry(WM_COMMAND), nullptr);
}

}  // namespace
