// Loading a window system's module from the program's folder: what is found
// there, and the reason given for each way it can fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/backend_module.h"
#include "platform/module_file.h"
#include "tests/platform/test_files.h"

namespace orvela::platform {
namespace {

namespace fs = std::filesystem;

// The program's folder is a scratch folder for the test's length, and the X
// display one that does not exist.
class BackendModule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* d = std::getenv("DISPLAY")) display_ = d;
    setenv("DISPLAY", ":9999", 1);
    OverrideExecutableFilePath(dir_.Path("orvela"));
  }
  void TearDown() override {
    OverrideExecutableFilePath("");
    if (display_) setenv("DISPLAY", display_->c_str(), 1); else unsetenv("DISPLAY");
  }
  std::unique_ptr<WindowSystem> Open(const char* file) { return OpenBackendModule(file, error_); }

  testing::TempDir dir_;
  std::string error_ = "stale";
  std::optional<std::string> display_;
};

TEST_F(BackendModule, EachWayOfFailingHasItsReason) {
  // Missing.
  EXPECT_EQ(Open(kX11ModuleFile), nullptr);
  EXPECT_EQ(error_.rfind("cannot load the window system module (", 0), 0u) << error_;
  EXPECT_NE(error_.find(dir_.Path(kX11ModuleFile)), std::string::npos) << error_;
  // Not a shared object.
  dir_.Write("text.so", "plain text\n");
  EXPECT_EQ(Open("text.so"), nullptr);
  EXPECT_EQ(error_.rfind("cannot load the window system module (", 0), 0u) << error_;
  // A shared object without the entry.
  fs::copy_file(ORVELA_NOT_A_BACKEND, dir_ / "other.so");
  EXPECT_EQ(Open("other.so"), nullptr);
  EXPECT_EQ(error_, dir_.Path("other.so") + " is not a window system module");
}

#ifdef ORVELA_X11_MODULE_PATH
// The real module is found beside the program and its entry runs: without a
// display, the X11 window system's own reason comes back.
TEST_F(BackendModule, TheX11ModuleGivesItsOwnReason) {
  fs::copy_file(ORVELA_X11_MODULE_PATH, dir_ / kX11ModuleFile);
  EXPECT_EQ(Open(kX11ModuleFile), nullptr);
  EXPECT_EQ(error_, "cannot open the X display \":9999\"");
}
#endif

}  // namespace
}  // namespace orvela::platform
