// The terminal window system's state, shared by its source files (set-up,
// input, drawing). Private to platform/term.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/term/key_names.h"
#include "platform/window_system.h"

struct screen;  // curses' SCREEN

namespace orvela::platform::term {

class TerminalBackend final : public WindowSystem {
 public:
  static std::unique_ptr<WindowSystem> Create(std::string& error);
  ~TerminalBackend() override;

  const char* name() const override { return "terminal"; }
  void setClient(WindowSystemClient* client) override { client_ = client; }

  NativeHandle createFrame(const FrameState& state) override;
  Rect updateFrame(NativeHandle frame, const FrameState& state) override;
  void destroyFrame(NativeHandle frame) override;
  Size frameClientSize(NativeHandle frame, const Rect& outer, std::uint32_t style) override;
  int verticalScrollBarWidth() override { return 1; }
  void updateView(NativeHandle frame, const ViewState& state) override;

  FontHandle createFont(const FontSpec& wanted) override;
  void destroyFont(FontHandle font) override;
  TextMetrics textMetrics(FontHandle font) override;
  Size textExtent(FontHandle font, std::u16string_view text) override;
  void paintView(NativeHandle frame, const ViewPaint& paint) override;

  std::uint64_t openMessageBox(NativeHandle owner, std::u16string_view caption,
                               std::u16string_view text, unsigned type) override;
  bool messageBoxOpen(std::uint64_t box) override;

  bool waitEvents(int timeoutMs) override;
  std::uint32_t tickCount() override;
  void presentWhileBusy() override;

  NativeHandle findForeignWindow(std::u16string_view) override { return 0; }
  bool sendForeignMessage(NativeHandle, std::uint32_t, std::uint64_t, std::int64_t) override {
    return false;
  }

 private:
  struct Frame {
    FrameState state;  // state.outer is the rectangle applied on the screen
    Rect requested;    // where the program asked for it, kept across resizes
    ViewState view;
    ViewPaint paint;
  };
  struct Box {
    std::uint64_t id = 0;
    std::u16string caption, text;
  };

  TerminalBackend() = default;
  bool start(std::string& error);

  // Input (terminal_input.cpp).
  void buildKeyMap();
  bool readInput();  // handles one input event; false when none was waiting
  void handleEscapePrefix();
  void handleResize();
  void handleMouse();
  void deliverKey(KeyPress press, char32_t typed = 0);
  NativeHandle activeFrame() const;

  // Drawing (terminal_drawing.cpp).
  void render();
  bool paintPending_ = false;  // a paint not yet drawn on the terminal
  void drawFrame(const Frame& frame);
  void drawView(const Frame& frame);
  void drawBox(const Box& box);

  int columns() const;
  int rows() const;

  screen* screen_ = nullptr;
  WindowSystemClient* client_ = nullptr;
  std::map<NativeHandle, Frame> frames_;  // by handle: the order of creation
  NativeHandle nextFrame_ = 1;
  std::vector<Box> boxes_;                // the last one is on top
  std::uint64_t nextBox_ = 1;
  FontHandle nextFont_ = 1;
  std::unordered_map<int, KeyPress> functionKeys_;  // curses key code -> key
  bool dirty_ = true;
  bool hungUp_ = false;
  int wakeRead_ = -1, wakeWrite_ = -1;
};

}  // namespace orvela::platform::term
