// An in-memory desktop: the window system of tests and of the scripting mode
// (ORVELA_UI=headless). Nothing is drawn; every frame, view, paint, message box
// and message to a foreign window is recorded for inspection, and time is a
// virtual millisecond clock that moves only when told to.
//
// Programmatic mode (the default constructor): tests inject input and clock
// steps, which waitEvents delivers one at a time; with nothing queued
// waitEvents returns true at once. Scripting mode: waitEvents reads the next
// script line when nothing is queued, and event lines go to the event stream.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform {

class HeadlessWindowSystem final : public WindowSystem {
 public:
  // The first reading of the tick counter: 5 seconds before it wraps.
  static constexpr std::uint32_t kStartTick = 0xFFFFFFFFu - 4999u;
  // Milliseconds that every reading of the tick counter costs (default 0).
  static constexpr const char* kReadCostVariable = "ORVELA_HEADLESS_READ_COST_MS";

  struct MessageBoxRecord {
    NativeHandle owner = 0;
    std::u16string caption, text;
    unsigned type = 0;
  };
  struct HostMessage {
    NativeHandle window = 0;
    std::u16string title;
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
  };

  HeadlessWindowSystem();                                            // programmatic
  HeadlessWindowSystem(std::istream& script, std::ostream& events);  // scripting
  ~HeadlessWindowSystem() override;

  // --- WindowSystem ---
  const char* name() const override { return "headless"; }
  void setClient(WindowSystemClient* client) override { client_ = client; }
  NativeHandle createFrame(const FrameState& state) override;
  Rect updateFrame(NativeHandle frame, const FrameState& state) override;
  void destroyFrame(NativeHandle frame) override;
  Size frameClientSize(NativeHandle frame, const Rect& outer, std::uint32_t style) override;
  int verticalScrollBarWidth() override;
  void updateView(NativeHandle frame, const ViewState& state) override;
  FontHandle createFont(const FontSpec& wanted) override;
  void destroyFont(FontHandle font) override;
  TextMetrics textMetrics(FontHandle font) override;
  Size textExtent(FontHandle font, std::u16string_view text) override;
  void paintView(NativeHandle frame, const ViewPaint& paint) override;
  std::uint64_t openMessageBox(NativeHandle owner, std::u16string_view caption, std::u16string_view text,
                               unsigned type) override;
  bool messageBoxOpen(std::uint64_t box) override;
  bool waitEvents(int timeoutMs) override;
  std::uint32_t tickCount() override;
  // Virtual time: the first screen waits for the end of start-up, unless a
  // programmatic test asks for it earlier (setShowsFirstScreenEarly).
  bool showsFirstScreenEarly() const override { return !script_ && showsFirstScreenEarly_; }
  NativeHandle findForeignWindow(std::u16string_view title) override;
  bool sendForeignMessage(NativeHandle window, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam) override;

  // The program's members go into "view" of every state event; the exit
  // event is written once.
  void setRunReport(RunReport* report) override { runReport_ = report; }
  void runEnded(int code) override;
  bool scripting() const { return script_ != nullptr; }

  // --- Input (queued; waitEvents delivers one entry per call) ---
  // frame 0: the main frame at the time of delivery.
  // A key press; typed is the character it types (0: none), delivered after it.
  void injectKey(unsigned vk, unsigned modifiers = 0, NativeHandle frame = 0, char32_t typed = 0);
  // Characters typed without key presses (UTF-8; bytes that form no
  // character are skipped).
  void injectText(std::string_view utf8, NativeHandle frame = 0);
  void injectVScroll(int code, int pos = 0, NativeHandle frame = 0);
  // The frame's outer size, at its current left and top edge, reported
  // through onFrameConfigured.
  void injectResize(int width, int height, NativeHandle frame = 0);
  void injectCloseRequest(NativeHandle frame = 0);
  void injectExpose(NativeHandle frame = 0);
  // Time passes by ms, in steps: each waitEvents(timeout) call advances the
  // clock by min(rest, timeout), or by the whole rest for timeout -1, so the
  // caller handles every timer that falls due on the way.
  void advanceClock(std::uint64_t ms);
  // As at the end of a script: once the queue is empty, the main frame gets
  // one close request, and then waitEvents returns false.
  void endInput() { inputEnded_ = true; }
  bool idle() const { return queue_.empty(); }
  // Executes one script line as if it were read in scripting mode.
  void runScriptLine(std::string_view line);

  // --- Clock ---
  std::uint32_t peekTickCount() const { return clock_; }  // no read cost
  void stepClock(std::uint32_t ms) { clock_ += ms; }       // at once, nothing delivered
  std::uint32_t readCost() const { return readCost_; }
  void setReadCost(std::uint32_t ms) { readCost_ = ms; }
  // Tests of start-up as a window system with a real clock runs it; never in
  // scripting mode. onPaint, when set, sees every paint as it is made.
  void setShowsFirstScreenEarly(bool early) { showsFirstScreenEarly_ = early; }
  std::function<void(NativeHandle, const ViewPaint&)> onPaint;
  // A bad ORVELA_HEADLESS_READ_COST_MS (then the cost is 0); empty when fine.
  const std::string& configurationError() const { return configurationError_; }

  // --- Desktop inspection ---
  NativeHandle createHostWindow(std::u16string_view title);
  NativeHandle mainFrame() const;                 // the oldest frame alive, or 0
  std::vector<NativeHandle> frames() const { return frameOrder_; }  // creation order
  std::vector<NativeHandle> stackingOrder() const { return stacking_; }  // top first, hosts too
  const FrameState* frame(NativeHandle frame) const;
  const ViewState* view(NativeHandle frame) const;
  Size viewClientSize(NativeHandle frame) const;
  const ViewPaint* lastPaint(NativeHandle frame) const;  // null before the first paint
  int paintCount(NativeHandle frame) const;
  const FontSpec* font(FontHandle font) const;
  const std::vector<MessageBoxRecord>& messageBoxes() const { return boxes_; }
  const std::vector<HostMessage>& hostMessages() const { return hostMessages_; }
  std::string stateJson(NativeHandle frame) const;  // the dump event line
  // Event lines written in programmatic mode (scripting mode prints them).
  const std::vector<std::string>& eventLog() const { return eventLog_; }

 private:
  struct FrameRecord {
    FrameState state;
    ViewState view;
    ViewPaint lastPaint;
    int paintCount = 0;
  };
  struct HostWindow {
    std::u16string title;
  };
  struct PendingEvent {
    enum class Kind { Key, Char, VScroll, Resize, Close, Expose, Tick } kind;
    NativeHandle frame = 0;
    unsigned vk = 0, modifiers = 0;
    char32_t ch = 0;  // Key: the character the press types (0: none); Char: the character
    int code = 0, pos = 0;
    int width = 0, height = 0;
    std::uint64_t ms = 0;
  };

  void readConfiguration();
  void raise(NativeHandle window);
  void deliver(const PendingEvent& event);
  void emit(const std::string& line);
  void readScriptLine();

  WindowSystemClient* client_ = nullptr;
  std::istream* script_ = nullptr;
  std::ostream* events_ = nullptr;
  std::map<NativeHandle, FrameRecord> frames_;
  std::vector<NativeHandle> frameOrder_;
  std::map<NativeHandle, HostWindow> hosts_;
  std::vector<NativeHandle> stacking_;
  std::map<FontHandle, FontSpec> fonts_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<HostMessage> hostMessages_;
  std::vector<std::string> eventLog_;
  std::deque<PendingEvent> queue_;
  RunReport* runReport_ = nullptr;
  NativeHandle nextWindow_ = 1;
  FontHandle nextFont_ = 1;
  std::uint32_t clock_ = kStartTick;
  std::uint32_t readCost_ = 0;
  std::string configurationError_;
  bool inputEnded_ = false;
  bool closeDelivered_ = false;
  bool exitReported_ = false;
  bool showsFirstScreenEarly_ = false;
};

}  // namespace orvela::platform
