// Runs the real application and view in-process on the headless window
// system, in a folder of its own that stands in for the executable's, so that
// each test has its own settings file.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "app/orvela_app.h"
#include "platform/headless/headless_window_system.h"
#include "tests/support/test_text.h"
#include "viewer/orvela_view.h"

// A path as one command-line token.
inline std::string Quote(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

class ViewerHarness {
 public:
  ViewerHarness();
  ~ViewerHarness();

  std::filesystem::path dir() const { return dir_; }
  void setSettings(const std::string& text);
  std::filesystem::path writeFile(const std::string& name, const std::string& bytes);
  void appendToFile(const std::filesystem::path& path, const std::string& bytes);

  // Starts the program with this command line; returns what InitInstance gave.
  BOOL start(const std::string& commandLine);
  // Handles everything pending; false once the program has ended.
  bool pump();
  bool key(unsigned vk, unsigned modifiers = 0);
  // Characters typed without key presses (UTF-8).
  bool type(const std::string& text);
  bool scroll(int code, int pos = 0);
  bool resize(int width, int height);
  // Advances the virtual clock, delivering due timers on the way.
  bool advance(unsigned ms);
  int exitCode() const { return exitCode_; }
  // True while InitInstance runs (start-up, before the message loop).
  bool initialising() const { return initialising_; }
  bool ended() const { return ended_; }

  COrvelaApp& app() { return *app_; }
  COrvelaView* view();
  orvela::platform::HeadlessWindowSystem& desktop() { return *desktop_; }
  const orvela::platform::FrameState* frameState();
  std::vector<std::u16string> messageTexts() const;
  std::string row(int r);

 private:
  std::filesystem::path dir_;
  std::unique_ptr<COrvelaApp> app_;
  std::unique_ptr<orvela::platform::HeadlessWindowSystem> pending_;  // until start()
  orvela::platform::HeadlessWindowSystem* desktop_ = nullptr;
  bool started_ = false;
  bool ended_ = false;
  bool exited_ = false;
  bool initialising_ = false;
  int exitCode_ = 0;
  void finish();
};

using testsupport::NumberedLines;  // "line 0\n" ...
