// The headless window system with the machine's own millisecond clock, so
// that the viewer's first pass and ticks run for real time; the clock can be
// made to run faster for a while. Its wait can be made to sleep as a real
// backend's would, so that the message loop itself can run it.
#pragma once
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/headless/headless_window_system.h"

namespace orvela::bench {

class RealClockDesktop : public platform::WindowSystem {
 public:
  RealClockDesktop() : m_desktop(std::make_unique<platform::HeadlessWindowSystem>()) {}
  platform::HeadlessWindowSystem& desktop() { return *m_desktop; }
  // From now on the clock advances `speed` milliseconds a real millisecond.
  void setSpeed(double speed) {
    const std::uint32_t now = tickCount();
    m_origin = Now();
    m_originTicks = now;
    m_speed = speed;
  }

  const char* name() const override { return m_desktop->name(); }
  void setClient(platform::WindowSystemClient* client) override { m_desktop->setClient(client); }
  platform::NativeHandle createFrame(const platform::FrameState& state) override {
    return m_desktop->createFrame(state);
  }
  platform::Rect updateFrame(platform::NativeHandle frame, const platform::FrameState& state) override {
    return m_desktop->updateFrame(frame, state);
  }
  void destroyFrame(platform::NativeHandle frame) override { m_desktop->destroyFrame(frame); }
  platform::Size frameClientSize(platform::NativeHandle frame, const platform::Rect& outer,
                                 std::uint32_t style) override {
    return m_desktop->frameClientSize(frame, outer, style);
  }
  int verticalScrollBarWidth() override { return m_desktop->verticalScrollBarWidth(); }
  void updateView(platform::NativeHandle frame, const platform::ViewState& state) override {
    m_desktop->updateView(frame, state);
  }
  platform::FontHandle createFont(const platform::FontSpec& wanted) override { return m_desktop->createFont(wanted); }
  void destroyFont(platform::FontHandle font) override { m_desktop->destroyFont(font); }
  platform::TextMetrics textMetrics(platform::FontHandle font) override { return m_desktop->textMetrics(font); }
  platform::Size textExtent(platform::FontHandle font, std::u16string_view text) override {
    return m_desktop->textExtent(font, text);
  }
  void paintView(platform::NativeHandle frame, const platform::ViewPaint& paint) override {
    if (!m_textPainted)
      for (const platform::TextRun& run : paint.runs)
        if (!run.text.empty()) {
          m_textPainted = true;
          m_firstTextPaint = Now();
          break;
        }
    m_desktop->paintView(frame, paint);
    m_lastPaint = Now();
    m_painted = true;
  }
  // When text was first painted (the first screen, early or not), if it was.
  bool textPainted() const { return m_textPainted; }
  std::chrono::steady_clock::time_point firstTextPaint() const { return m_firstTextPaint; }
  // When the view was painted last, if it was.
  bool painted() const { return m_painted; }
  std::chrono::steady_clock::time_point lastPaint() const { return m_lastPaint; }
  std::uint64_t openMessageBox(platform::NativeHandle owner, std::u16string_view caption,
                               std::u16string_view text, unsigned type) override {
    return m_desktop->openMessageBox(owner, caption, text, type);
  }
  bool messageBoxOpen(std::uint64_t box) override { return m_desktop->messageBoxOpen(box); }
  // From now on a wait sleeps until the loop's next timer is due (at most
  // 10 ms when none is), and the longest stretch between two waits, the
  // viewer busy without looking at input, is kept.
  void sleepInWaits() {
    m_sleep = true;
    m_lastWake = Now();
    m_longestBusy = 0;
  }
  double longestBusySeconds() const { return m_longestBusy; }
  bool waitEvents(int timeoutMs) override {
    if (m_sleep) {
      const auto now = Now();
      m_longestBusy = std::max(m_longestBusy, std::chrono::duration<double>(now - m_lastWake).count());
      const int ms = timeoutMs < 0 ? 10 : std::min(timeoutMs, 10);
      if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      m_lastWake = Now();
      timeoutMs = 0;
    }
    return m_desktop->waitEvents(timeoutMs);
  }
  std::uint32_t tickCount() override {
    const double ms = std::chrono::duration<double, std::milli>(Now() - m_origin).count() * m_speed;
    return m_originTicks + static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
  }
  platform::NativeHandle findForeignWindow(std::u16string_view title) override {
    return m_desktop->findForeignWindow(title);
  }
  bool sendForeignMessage(platform::NativeHandle window, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam) override {
    return m_desktop->sendForeignMessage(window, message, wparam, lparam);
  }

 private:
  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
  std::unique_ptr<platform::HeadlessWindowSystem> m_desktop;
  std::chrono::steady_clock::time_point m_origin = Now();
  std::uint32_t m_originTicks = 0;
  double m_speed = 1;
  bool m_sleep = false;
  bool m_textPainted = false;
  std::chrono::steady_clock::time_point m_firstTextPaint;
  std::chrono::steady_clock::time_point m_lastWake;
  double m_longestBusy = 0;
  bool m_painted = false;
  std::chrono::steady_clock::time_point m_lastPaint;
};

}  // namespace orvela::bench
