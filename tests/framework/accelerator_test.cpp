// Keys become commands through the frame's accelerator table, with exact
// modifier matching, and commands reach the active view before the frame.
#include <gtest/gtest.h>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

struct KeyCase {
  const char* name;
  unsigned vk;
  unsigned modifiers;
  UINT command;  // 0: none
};

class AcceleratorMatch : public FrameworkTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorMatch, NeedsExactlyTheEntrysModifiers) {
  const KeyCase& c = GetParam();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Frame()->FindAccelerator(c.vk, c.modifiers), c.command) << c.name;

  // The same through the window system: the command arrives at the view.
  Client().onKey(fake->lastFrame, c.vk, c.modifiers);
  Pump();
  if (c.command == 0 || c.command == kCmdFrameOnly)
    EXPECT_TRUE(Rec().commands.empty()) << c.name;
  else
    EXPECT_EQ(Rec().commands, std::vector<UINT>{c.command}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AcceleratorMatch,
    ::testing::Values(KeyCase{"PageDown", VK_NEXT, 0, kCmdPageDown},
                      KeyCase{"Ctrl+PageDown", VK_NEXT, kModCtrl, kCmdCtrlPageDown},
                      KeyCase{"Shift+PageDown", VK_NEXT, kModShift, 0},
                      KeyCase{"Ctrl+Shift+PageDown", VK_NEXT, kModCtrl | kModShift, 0},
                      KeyCase{"Alt+PageDown", VK_NEXT, kModAlt, 0},
                      KeyCase{"Ctrl+Right", VK_RIGHT, kModCtrl, kCmdCtrlRight},
                      KeyCase{"Ctrl+Alt+Right", VK_RIGHT, kModCtrl | kModAlt, 0},
                      KeyCase{"Shift+Down", VK_DOWN, kModShift, 0},
                      KeyCase{"a key without entry", VK_RETURN, 0, 0}),
    NameOf<KeyCase>);

TEST_F(AcceleratorMatch, CommandsGoToTheViewFirstThenTheFrame) {
  ASSERT_TRUE(Start());
  // PageDown has handlers in both the view and the frame: the view wins.
  Client().onKey(fake->lastFrame, VK_NEXT, 0);
  // Q's command has a handler in the frame only.
  Client().onKey(fake->lastFrame, 'Q', 0);
  Pump();
  EXPECT_EQ(Rec().commands, std::vector<UINT>{kCmdPageDown});
  std::vector<std::string> frameCalls;
  for (const std::string& entry : Rec().log)
    if (entry.rfind("frame:", 0) == 0) frameCalls.push_back(entry);
  EXPECT_EQ(frameCalls, std::vector<std::string>{"frame:" + std::to_string(kCmdFrameOnly)});
}

TEST_F(AcceleratorMatch, TypedCharactersFollowTheirKeyUnlessTheTableTookIt) {
  ASSERT_TRUE(Start());
  const auto frame = fake->lastFrame;
  Client().onKey(frame, 'Q', kModShift);  // frame-only command for plain Q; Shift+Q has none
  Client().onChar(frame, U'Q', true);
  Client().onKey(frame, VK_NEXT, 0);      // taken by the table: its character is not typed
  Client().onChar(frame, U' ', true);
  Client().onChar(frame, U'\u00e9', false);  // no key of its own
  Client().onChar(frame, 0x1F600, false);
  Client().onChar(frame, 0x0D, false);    // control characters are keys only
  Client().onChar(frame, 0x7F, false);
  Pump();
  std::vector<std::string> input;
  for (const std::string& entry : Rec().log)
    if (entry.rfind("keydown", 0) == 0 || entry.rfind("char", 0) == 0) input.push_back(entry);
  EXPECT_EQ(input, (std::vector<std::string>{"keydown 81", "char 81", "char 233", "char 128512"}));
  EXPECT_EQ(Rec().commands, std::vector<UINT>{kCmdPageDown});
}

TEST_F(AcceleratorMatch, KeysArriveInOrderAndModifiersAreOnlyThoseOfTheirKey) {
  ASSERT_TRUE(Start());
  Client().onKey(fake->lastFrame, VK_NEXT, kModCtrl);
  Client().onKey(fake->lastFrame, VK_NEXT, 0);
  Client().onKey(fake->lastFrame, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(Rec().commands, (std::vector<UINT>{kCmdCtrlPageDown, kCmdPageDown, kCmdDown}));
  EXPECT_EQ(::GetKeyState(VK_CONTROL), 0);
}

TEST_F(AcceleratorMatch, PumpingTakesEveryKeyTheWindowSystemHasReady) {
  ASSERT_TRUE(Start());
  // The fake hands out one event per wait, as a window system may.
  fake->script.push_back([this] { Client().onKey(fake->lastFrame, VK_DOWN, 0); });
  fake->script.push_back([this] { Client().onKey(fake->lastFrame, VK_NEXT, 0); });
  fake->script.push_back([this] { Client().onKey(fake->lastFrame, VK_RIGHT, kModCtrl); });
  const std::uint32_t clock = fake->clock;
  Pump();
  EXPECT_EQ(Rec().commands, (std::vector<UINT>{kCmdDown, kCmdPageDown, kCmdCtrlRight}));
  EXPECT_EQ(fake->clock, clock);  // no time passed
}

}  // namespace
}  // namespace fwtest
