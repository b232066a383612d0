// Timers as the platform has them: a WM_TIMER only when the queue is empty,
// at most one per timer however late, the next one an interval after the last
// was handled, across the wrap of the 32-bit tick counter.
#include <gtest/gtest.h>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

using Timers = FrameworkTest;

int TimerMessages() {
  int n = 0;
  for (const std::string& e : Rec().log) n += e.rfind("timer:", 0) == 0;
  return n;
}

struct DueCase {
  const char* name;
  std::uint32_t start;  // the clock when the timer is set
  DWORD workMs;         // how long each tick's handler takes
};

class TimerDue : public FrameworkTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(TimerDue, OneMessageHoweverLateThenAnIntervalAfterHandling) {
  const DueCase& c = GetParam();
  ASSERT_TRUE(Start());
  Pump();
  fake->clock = c.start;
  Rec().timerWorkMs = c.workMs;
  ASSERT_EQ(View()->SetTimer(1, 200), 1u);

  fake->clock = c.start + 199;
  Pump();
  EXPECT_EQ(TimerMessages(), 0);

  // Five intervals late: still one message.
  fake->clock = c.start + 1000;
  Pump();
  EXPECT_EQ(TimerMessages(), 1);
  ASSERT_EQ(Rec().timerTicks.size(), 1u);
  EXPECT_EQ(Rec().timerTicks[0], c.start + 1000);

  const std::uint32_t handled = c.start + 1000 + c.workMs;
  fake->clock = handled + 199;
  Pump();
  EXPECT_EQ(TimerMessages(), 1);
  fake->clock = handled + 200;
  Pump();
  EXPECT_EQ(TimerMessages(), 2);
}

INSTANTIATE_TEST_SUITE_P(Clocks, TimerDue,
                         ::testing::Values(DueCase{"plain", 5000, 0},
                                           DueCase{"slow handler", 5000, 150},
                                           DueCase{"across the wrap", 0xFFFFFF00u, 0},
                                           DueCase{"slow handler across the wrap", 0xFFFFFC00u, 130}),
                         NameOf<DueCase>);

// A handler that sets its own timer anew decides when the next one is due:
// an interval after that call, however long the handling took.
TEST_P(TimerDue, SetAnewInsideItsHandlerItIsDueFromThatCall) {
  const DueCase& c = GetParam();
  ASSERT_TRUE(Start());
  Pump();
  fake->clock = c.start;
  Rec().timerWorkMs = c.workMs;
  Rec().timerSetAnewMs = 120;
  ASSERT_EQ(View()->SetTimer(1, 200), 1u);
  fake->clock = c.start + 200;
  Pump();
  ASSERT_EQ(TimerMessages(), 1);

  const std::uint32_t setAnew = c.start + 200 + c.workMs;
  fake->clock = setAnew + 119;
  Pump();
  EXPECT_EQ(TimerMessages(), 1);
  fake->clock = setAnew + 120;
  Pump();
  EXPECT_EQ(TimerMessages(), 2);
  ASSERT_EQ(Rec().timerTicks.size(), 2u);
  EXPECT_EQ(Rec().timerTicks[1], setAnew + 120);
}

TEST_F(Timers, QueuedMessagesComeFirstAndPaintingLast) {
  ASSERT_TRUE(Start());
  Pump();
  Rec().log.clear();
  View()->SetTimer(1, 100);
  fake->clock += 100;
  View()->Invalidate();
  View()->PostMessage(kUserMessage, 1);
  View()->PostMessage(kUserMessage, 2);
  Pump();
  EXPECT_EQ(Rec().log, (std::vector<std::string>{"user:1", "user:2", "timer:1", "paint"}));
}

TEST_F(Timers, KilledTimersSendNothing) {
  ASSERT_TRUE(Start());
  View()->SetTimer(1, 100);
  EXPECT_TRUE(View()->KillTimer(1));
  EXPECT_FALSE(View()->KillTimer(1));
  EXPECT_FALSE(View()->KillTimer(2));
  fake->clock += 1000;
  Pump();
  EXPECT_EQ(TimerMessages(), 0);
  EXPECT_EQ(View()->SetTimer(0, 100), 0u);  // no timer without an id
}

std::vector<DWORD> g_procTicks;
void CountingTimerProc(HWND, UINT message, UINT_PTR id, DWORD tick) {
  if (message == WM_TIMER && id == 2) g_procTicks.push_back(tick);
  if (g_procTicks.size() == 3) ::PostQuitMessage(5);
}

TEST_F(Timers, TheLoopWaitsUntilTheNearestTimer) {
  ASSERT_TRUE(Start());
  Pump();
  g_procTicks.clear();
  fake->clock = 10000;
  fake->waitTimeouts.clear();
  View()->SetTimer(2, 200, &CountingTimerProc);
  EXPECT_EQ(AfxRunMessageLoop(), 5);
  EXPECT_EQ(g_procTicks, (std::vector<DWORD>{10200, 10400, 10600}));
  for (int t : fake->waitTimeouts) EXPECT_EQ(t, 200);
  EXPECT_EQ(fake->waitTimeouts.size(), 3u);
}

TEST_F(Timers, DestroyedWindowsLoseTheirTimers) {
  ASSERT_TRUE(Start());
  View()->SetTimer(1, 100);
  Frame()->DestroyWindow();
  fake->clock += 1000;
  Pump();
  EXPECT_EQ(TimerMessages(), 0);
}

}  // namespace
}  // namespace fwtest
