/*
 * Checks how SelectWindowSystem chooses from the environment: a name in ORVELA_UI decides, and
 * without it the display and the terminal are looked at. The tests change variables of the whole
 * process, so the fixture saves them before each test and puts them back after.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/window_system.h"

namespace orvela::platform {
namespace {

class SelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ORVELA_UI", "DISPLAY"}) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv; nullopt
      // keeps an unset variable apart from an empty one.
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SelectTest, HeadlessOnRequest) {
  setenv("ORVELA_UI", "headless", 1);
  // The old text shows that a successful choice clears the error.
  std::string error = "stale";
  auto system = SelectWindowSystem(error);
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system->name(), "headless");
  EXPECT_EQ(error, "");
}

TEST_F(SelectTest, AnUnknownNameIsAnError) {
  setenv("ORVELA_UI", "wayland", 1);
  std::string error;
  EXPECT_EQ(SelectWindowSystem(error), nullptr);
  EXPECT_EQ(error, "ORVELA_UI=wayland is not a window system (use x11, terminal or headless)");
}

TEST_F(SelectTest, WithoutDisplayOrTerminalTheErrorPointsToHeadless) {
  // On a terminal the expected error would not arise, so the test is skipped there.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "runs on a terminal";
  unsetenv("ORVELA_UI");
  unsetenv("DISPLAY");
  std::string error;
  EXPECT_EQ(SelectWindowSystem(error), nullptr);
  EXPECT_EQ(error,
            "no window system: DISPLAY is not set and standard input and output are not a terminal "
            "(set ORVELA_UI=headless for scripting)");
}

}  // namespace
}  // namespace orvela::platform
