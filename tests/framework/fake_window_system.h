// A window system that records exactly what the framework asks of it, with a
// virtual clock and scripted input, for the framework's tests.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace fwtest {

using namespace orvela::platform;

struct FakeFrame {
  FrameState state;
  bool destroyed = false;
  int updates = 0;
  ViewState view;
  int viewUpdates = 0;
  std::vector<ViewPaint> paints;
};

struct FakeBox {
  NativeHandle owner = 0;
  std::u16string caption, text;
  unsigned type = 0;
  int waitsLeft = 0;      // waitEvents calls until it is answered
  std::uint32_t openedAt = 0;
};

struct ForeignMessage {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};

class FakeWindowSystem : public WindowSystem {
 public:
  // Metrics: the font a fresh device context holds is 10 high; a created font
  // is as high as asked (16 by default) with an external leading of 2. Every
  // character is 8 wide.
  static constexpr int kDefaultFontHeight = 10;
  static constexpr int kScrollBarWidth = 16;
  static constexpr int kCaptionHeight = 20;

  const char* name() const override { return "fake"; }
  void setClient(WindowSystemClient* client) override { m_client = client; }
  WindowSystemClient* client() const { return m_client; }

  NativeHandle createFrame(const FrameState& state) override {
    const NativeHandle h = m_nextHandle++;
    frames[h].state = state;
    lastFrame = h;
    return h;
  }
  Rect updateFrame(NativeHandle frame, const FrameState& state) override {
    FakeFrame& f = frames[frame];
    f.state = state;
    ++f.updates;
    if (keepOnScreen) {
      // Keeps the frame's left and top edge on a 1000 x 1000 screen.
      Rect r = state.outer;
      const int w = r.width(), h = r.height();
      if (r.left < 0) r.left = 0;
      if (r.top < 0) r.top = 0;
      r.right = r.left + w;
      r.bottom = r.top + h;
      f.state.outer = r;
    }
    return f.state.outer;
  }
  void destroyFrame(NativeHandle frame) override { frames[frame].destroyed = true; }
  Size frameClientSize(NativeHandle, const Rect& outer, std::uint32_t style) override {
    int border = (style & kStyleBorder) ? 1 : 0;
    int caption = (style & kStyleCaption) == kStyleCaption ? kCaptionHeight : 0;
    return Size{outer.width() - 2 * border, outer.height() - 2 * border - caption};
  }
  int verticalScrollBarWidth() override { return kScrollBarWidth; }
  void updateView(NativeHandle frame, const ViewState& state) override {
    frames[frame].view = state;
    ++frames[frame].viewUpdates;
  }

  FontHandle createFont(const FontSpec& wanted) override {
    if (failFonts) return 0;
    const FontHandle h = m_nextHandle++;
    fonts[h] = wanted;
    return h;
  }
  void destroyFont(FontHandle font) override { destroyedFonts.push_back(font); }
  TextMetrics textMetrics(FontHandle font) override {
    TextMetrics m;
    if (font == 0) {
      m.height = kDefaultFontHeight;
      m.ascent = 8;
      m.externalLeading = 0;
    } else {
      const int asked = fonts[font].height;
      m.height = asked == 0 ? 16 : (asked < 0 ? -asked : asked);
      m.ascent = m.height * 3 / 4;
      m.externalLeading = 2;
    }
    m.descent = m.height - m.ascent;
    m.aveCharWidth = m.maxCharWidth = 8;
    return m;
  }
  Size textExtent(FontHandle font, std::u16string_view text) override {
    return Size{static_cast<int>(text.size()) * 8, textMetrics(font).height};
  }
  void paintView(NativeHandle frame, const ViewPaint& paint) override {
    frames[frame].paints.push_back(paint);
    paintLog.push_back(frame);
  }

  std::uint64_t openMessageBox(NativeHandle owner, std::u16string_view caption,
                               std::u16string_view text, unsigned type) override {
    FakeBox box{owner, std::u16string(caption), std::u16string(text), type, boxWaits, clock};
    boxes.push_back(box);
    return boxes.size();
  }
  bool messageBoxOpen(std::uint64_t box) override { return boxes.at(box - 1).waitsLeft > 0; }

  // Runs the next scripted event, else lets the time asked for pass (a box
  // is answered after its waits). With nothing scripted and no time limit no
  // event can ever come: false.
  bool waitEvents(int timeoutMs) override {
    ++waits;
    waitTimeouts.push_back(timeoutMs);
    for (FakeBox& b : boxes)
      if (b.waitsLeft > 0) {
        // While a box is open, scripted input happens inside it.
        --b.waitsLeft;
        if (!script.empty()) {
          auto event = std::move(script.front());
          script.pop_front();
          event();
        } else if (timeoutMs > 0) {
          clock += static_cast<std::uint32_t>(timeoutMs);
        }
        return true;
      }
    if (!script.empty()) {
      auto event = std::move(script.front());
      script.pop_front();
      event();
      return true;
    }
    if (timeoutMs < 0) return false;
    clock += static_cast<std::uint32_t>(timeoutMs);
    return !endAfterScript;
  }
  std::uint32_t tickCount() override {
    ++tickReads;
    return clock;
  }

  NativeHandle findForeignWindow(std::u16string_view title) override {
    for (auto& [h, t] : foreignTitles)
      if (t == title) return h;
    return 0;
  }
  bool sendForeignMessage(NativeHandle window, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam) override {
    foreignMessages[window].push_back({message, wparam, lparam});
    if (onForeignMessage) onForeignMessage();
    return true;
  }
  void runEnded(int code) override {
    if (onRunEnded) onRunEnded(code);
  }

  NativeHandle AddForeignWindow(std::u16string title) {
    const NativeHandle h = 0x1000 + m_nextHandle++;
    foreignTitles[h] = std::move(title);
    return h;
  }
  FakeFrame& frame() { return frames.at(lastFrame); }

  std::map<NativeHandle, FakeFrame> frames;
  NativeHandle lastFrame = 0;
  std::map<FontHandle, FontSpec> fonts;
  std::vector<FontHandle> destroyedFonts;
  std::vector<FakeBox> boxes;
  std::vector<NativeHandle> paintLog;
  std::deque<std::function<void()>> script;
  std::map<NativeHandle, std::u16string> foreignTitles;
  std::map<NativeHandle, std::vector<ForeignMessage>> foreignMessages;
  std::function<void()> onForeignMessage;
  std::function<void(int)> onRunEnded;  // outlives the fake: AfxWinMain releases it
  std::vector<int> waitTimeouts;
  std::uint32_t clock = 1000;
  int boxWaits = 1;
  int waits = 0;
  int tickReads = 0;
  bool keepOnScreen = false;
  bool failFonts = false;
  bool endAfterScript = false;

 private:
  WindowSystemClient* m_client = nullptr;
  NativeHandle m_nextHandle = 1;
};

}  // namespace fwtest
