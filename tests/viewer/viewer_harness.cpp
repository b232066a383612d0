/*
 * Drives the real application on a headless desktop for the tests. The constructor makes a private
 * folder and the desktop, start() hands the desktop to the framework and runs InitInstance, and
 * each input method injects one event and pumps until nothing is pending. Settings that start-up
 * should see have to be written before start(), which works once, since it gives the desktop away.
 * When the loop ends or InitInstance fails, finish() runs ExitInstance and keeps its code; the
 * destructor does so for a viewer still running.
 */
#include "tests/viewer/viewer_harness.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "platform/module_file.h"

namespace fs = std::filesystem;
using orvela::platform::HeadlessWindowSystem;

ViewerHarness::ViewerHarness() {
  std::string templ = (fs::temp_directory_path() / "orvela-viewer-XXXXXX").string();
  // mkdtemp writes the real name over the X characters in place, so templ names the new folder
  // afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  // The program looks for its settings beside "its" executable.
  orvela::platform::OverrideExecutableFilePath((dir_ / "orvela").string());
  pending_ = std::make_unique<HeadlessWindowSystem>();
  pending_->setReadCost(0);
  // The plain pointer is kept because start() moves the owning one into the framework.
  desktop_ = pending_.get();
}

ViewerHarness::~ViewerHarness() {
  finish();
  // The framework is shut down after ExitInstance and before the application object goes; the
  // folder is removed last.
  if (AfxIsInitialized()) AfxWinTerm();
  app_.reset();
  orvela::platform::OverrideExecutableFilePath("");
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ViewerHarness::finish() {
  // Reached from start(), pump() and the destructor; setting exited_ first keeps ExitInstance to
  // one run.
  if (started_ && !exited_) {
    exited_ = true;
    exitCode_ = app_->ExitInstance();
  }
}

void ViewerHarness::setSettings(const std::string& text) {
  std::ofstream(dir_ / "Orvela.INI", std::ios::binary) << text;
}

fs::path ViewerHarness::writeFile(const std::string& name, const std::string& bytes) {
  const fs::path p = dir_ / name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

void ViewerHarness::appendToFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

BOOL ViewerHarness::start(const std::string& commandLine) {
  app_ = std::make_unique<COrvelaApp>();
  if (!AfxWinInit(std::move(pending_), CString::FromUtf8(commandLine)))
    throw std::runtime_error("the framework did not start");
  started_ = true;
  initialising_ = true;
  const BOOL ok = app_->InitInstance();
  initialising_ = false;
  if (!ok) {
    ended_ = true;
    finish();
    return ok;
  }
  // The program may already end in this pump, so a TRUE result can go with ended() being true.
  pump();
  return ok;
}

bool ViewerHarness::pump() {
  if (ended_) return false;
  int code = 0;
  // Turns of the loop until the desktop has nothing more to deliver, then one
  // more to handle what the last event queued.
  bool goOn = AfxStepMessageLoop(&code);
  while (goOn && !desktop_->idle()) goOn = AfxStepMessageLoop(&code);
  if (goOn) goOn = AfxPumpPendingMessages(&code);
  if (!goOn) {
    ended_ = true;
    finish();
  }
  return goOn;
}

bool ViewerHarness::key(unsigned vk, unsigned modifiers) {
  desktop_->injectKey(vk, modifiers);
  return pump();
}

bool ViewerHarness::type(const std::string& text) {
  desktop_->injectText(text);
  return pump();
}

bool ViewerHarness::scroll(int code, int pos) {
  desktop_->injectVScroll(code, pos);
  return pump();
}

bool ViewerHarness::resize(int width, int height) {
  desktop_->injectResize(width, height);
  return pump();
}

bool ViewerHarness::advance(unsigned ms) {
  desktop_->advanceClock(ms);
  return pump();
}

COrvelaView* ViewerHarness::view() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  // Null when the main window is not a frame or its active view is of another class.
  return frame ? dynamic_cast<COrvelaView*>(frame->GetActiveView()) : nullptr;
}

const orvela::platform::FrameState* ViewerHarness::frameState() {
  return desktop_->frame(desktop_->mainFrame());
}

std::vector<std::u16string> ViewerHarness::messageTexts() const {
  std::vector<std::u16string> out;
  for (const auto& b : desktop_->messageBoxes()) out.push_back(b.text);
  return out;
}

std::string ViewerHarness::row(int r) { return view()->m_rowText[r].ToUtf8(); }
