/*
 * Checks the simulated clock of HeadlessWindowSystem: its start shortly before the 32-bit wrap,
 * the cost charged for a reading, and how waitEvents hands out the time that advanceClock queues.
 * Each test fixes the read cost, either through ScopedEnv before the system is constructed or with
 * setReadCost afterwards, so the environment of the test run has no influence. Elapsed time is an
 * unsigned difference from the start tick, which stays right across the wrap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/headless/headless_window_system.h"
#include "tests/headless/fake_client.h"

namespace orvela::platform {
namespace {

// Must be declared before the system under test, whose constructor picks up the variable. The name
// is kept as a pointer and has to outlive the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer from getenv. The comma
    // keeps both assignments under the if.
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (hadOld_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  // Tells a variable that was set but empty from one that was not set, which the destructor has to
  // remove again.
  bool hadOld_ = false;
};

TEST(HeadlessClock, StartsFiveSecondsBeforeTheWrapAndMovesOnlyWhenTold) {
  ScopedEnv cost(HeadlessWindowSystem::kReadCostVariable, nullptr);
  HeadlessWindowSystem ws;
  // 4999 steps reach 0xFFFFFFFF and one more gives 0, so the wrap comes 5000 ms after the start.
  EXPECT_EQ(ws.tickCount(), 0xFFFFFFFFu - 4999u);
  EXPECT_EQ(ws.tickCount(), 0xFFFFFFFFu - 4999u);
  ws.stepClock(4999);
  EXPECT_EQ(ws.tickCount(), 0xFFFFFFFFu);
  ws.stepClock(1);
  EXPECT_EQ(ws.tickCount(), 0u);
  EXPECT_TRUE(ws.waitEvents(1000));  // nothing queued: no time passes
  EXPECT_EQ(ws.tickCount(), 0u);
}

TEST(HeadlessClock, EveryReadingCostsTheConfiguredMilliseconds) {
  ScopedEnv cost(HeadlessWindowSystem::kReadCostVariable, "7");
  HeadlessWindowSystem ws;
  EXPECT_EQ(ws.readCost(), 7u);
  EXPECT_TRUE(ws.configurationError().empty());
  std::uint32_t first = ws.tickCount();
  EXPECT_EQ(first, HeadlessWindowSystem::kStartTick);
  // A reading returns the time before its own cost is added: start, start + 7, start + 14, and the
  // clock then stands at 21.
  EXPECT_EQ(ws.tickCount() - first, 7u);
  EXPECT_EQ(ws.tickCount() - first, 14u);
  EXPECT_EQ(ws.peekTickCount() - first, 21u);  // peeking is free
  EXPECT_EQ(ws.peekTickCount() - first, 21u);
  ws.setReadCost(0);
  EXPECT_EQ(ws.tickCount() - first, 21u);
  EXPECT_EQ(ws.tickCount() - first, 21u);
}

TEST(HeadlessClock, ABadReadCostIsReportedAndTakenAsZero) {
  // In turn: no digits, a sign, trailing text, one more than 32 bits hold, and a leading space.
  for (const char* bad : {"abc", "-1", "5ms", "4294967296", " 3"}) {
    ScopedEnv cost(HeadlessWindowSystem::kReadCostVariable, bad);
    HeadlessWindowSystem ws;
    EXPECT_EQ(ws.readCost(), 0u) << bad;
    EXPECT_NE(ws.configurationError().find("ORVELA_HEADLESS_READ_COST_MS"), std::string::npos) << bad;
  }
  ScopedEnv cost(HeadlessWindowSystem::kReadCostVariable, "x");
  std::istringstream script("");
  std::ostringstream events;
  HeadlessWindowSystem ws(script, events);
  // Comparing rfind from position 0 with 0 tests for a prefix, so the error has to be the first
  // thing written, before any event is waited for.
  EXPECT_EQ(events.str().rfind("{\"event\":\"error\",\"text\":\"ORVELA_HEADLESS_READ_COST_MS must be", 0), 0u)
      << events.str();
}

// Plays the framework's part: one timer of the given interval; due timers
// are handled before waitEvents is called with the time to the next one.
struct TimerLoop {
  HeadlessWindowSystem& ws;
  std::uint32_t interval;
  std::uint32_t due;
  std::vector<std::uint32_t> firedAt;  // milliseconds after the start
  std::vector<int> timeouts;

  TimerLoop(HeadlessWindowSystem& system, std::uint32_t every)
      : ws(system), interval(every), due(system.peekTickCount() + every) {}

  void runUntilIdle() {
    for (int guard = 0; !ws.idle(); ++guard) {
      // Ends a loop that never becomes idle. ASSERT_LT leaves only this function, so the calling
      // test goes on to its own checks.
      ASSERT_LT(guard, 10000);
      std::uint32_t now = ws.tickCount();
      // The signed difference works across the wrap: due 100 and now 0xFFFFFF9C give 200. Zero or
      // less means the timer is due.
      auto wait = static_cast<std::int32_t>(due - now);
      if (wait <= 0) {
        firedAt.push_back(now - HeadlessWindowSystem::kStartTick);
        // Counted from the reading, not from the old due time, so a late firing moves the later
        // ones back as well.
        due = now + interval;
        continue;
      }
      timeouts.push_back(wait);
      ws.waitEvents(wait);
    }
  }
};

TEST(HeadlessTick, TimeIsGivenInStepsUpToEachDueTimerAcrossTheWrap) {
  ScopedEnv cost(HeadlessWindowSystem::kReadCostVariable, nullptr);
  HeadlessWindowSystem ws;
  TimerLoop loop(ws, 200);
  // Unlike stepClock, this only queues the time; the clock moves during the waits.
  ws.advanceClock(6100);
  loop.runUntilIdle();
  std::vector<std::uint32_t> expected;
  for (std::uint32_t t = 200; t <= 6000; t += 200) expected.push_back(t);
  EXPECT_EQ(loop.firedAt, expected);
  EXPECT_EQ(ws.peekTickCount(), 1100u);  // 6100 ms after 5000 ms before the wrap
  EXPECT_EQ(loop.timeouts.back(), 200);  // the rest, 100 ms, was given with a 200 ms timeout
}

TEST(HeadlessTick, ReadCostDelaysTheTimerAsHandledTimeAccrues) {
  ScopedEnv cost(HeadlessWindowSystem::kReadCostVariable, "10");
  HeadlessWindowSystem ws;
  TimerLoop loop(ws, 200);
  // The cost of a reading has already passed when the wait starts: read at 0, the wait of 200 runs
  // from 10 to 210. Firing there sets due to 410; the reading at 220 leaves 190, which runs from
  // 230 to 420.
  ws.advanceClock(500);
  loop.runUntilIdle();
  // Readings at 0 (wait 200), 210 (due), 220 (wait 190),
  // 420 (due), 430 (110 ms left, given at once): five readings of 10 ms.
  EXPECT_EQ(loop.firedAt, (std::vector<std::uint32_t>{210, 420}));
  EXPECT_EQ(ws.peekTickCount() - HeadlessWindowSystem::kStartTick, 500u + 5 * 10u);
}

TEST(HeadlessTick, WithoutATimerTheWholeStepPassesAtOnce) {
  HeadlessWindowSystem ws;
  ws.setReadCost(0);
  ws.advanceClock(123456);
  EXPECT_FALSE(ws.idle());
  // A negative timeout sets no limit, so one call gives the whole step.
  EXPECT_TRUE(ws.waitEvents(-1));
  EXPECT_TRUE(ws.idle());
  EXPECT_EQ(ws.peekTickCount() - HeadlessWindowSystem::kStartTick, 123456u);
}

TEST(HeadlessTick, InputQueuedAroundAStepKeepsItsOrder) {
  HeadlessWindowSystem ws;
  ws.setReadCost(0);
  testing::FakeClient client;
  ws.setClient(&client);
  FrameState state;
  NativeHandle frame = ws.createFrame(state);
  ws.injectKey(0x28);
  ws.advanceClock(300);
  ws.injectKey(0x26);
  std::vector<std::uint32_t> clockAtCall;
  for (int guard = 0; !ws.idle() && guard < 100; ++guard) {
    std::size_t before = client.calls.size();
    ws.waitEvents(100);
    // Noted only when a wait delivered something, which ties each key to its time: the second must
    // not arrive before the 300 ms queued ahead of it have passed.
    if (client.calls.size() != before) clockAtCall.push_back(ws.peekTickCount() - HeadlessWindowSystem::kStartTick);
  }
  std::string f = std::to_string(frame);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"key " + f + " 40 0", "key " + f + " 38 0"}));
  EXPECT_EQ(clockAtCall, (std::vector<std::uint32_t>{0, 300}));
}

}  // namespace
}  // namespace orvela::platform
