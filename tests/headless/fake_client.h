// A stand-in for the framework: records every call a backend makes, as text.
#pragma once
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform::testing {

// Each callback appends one string to calls: a word for the event, then its numbers in decimal
// with single spaces between, the frame handle first. Tests compare whole strings, so changing a
// word, the order or the spacing breaks them.
class FakeClient : public WindowSystemClient {
 public:
  void onKey(NativeHandle frame, unsigned vk, unsigned modifiers) override {
    calls.push_back("key " + std::to_string(frame) + " " + std::to_string(vk) + " " + std::to_string(modifiers));
  }
  void onVScroll(NativeHandle frame, int code, int pos) override {
    calls.push_back("vscroll " + std::to_string(frame) + " " + std::to_string(code) + " " + std::to_string(pos));
  }
  // The four numbers are edges, not a size: a 300 by 200 frame at 10, 20 ends in "10 20 310 220".
  void onFrameConfigured(NativeHandle frame, Rect r) override {
    calls.push_back("configured " + std::to_string(frame) + " " + std::to_string(r.left) + " " +
                    std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom));
  }
  void onCloseRequest(NativeHandle frame) override { calls.push_back("close " + std::to_string(frame)); }
  void onExpose(NativeHandle frame) override { calls.push_back("expose " + std::to_string(frame)); }

  std::vector<std::string> calls;
};

}  // namespace orvela::platform::testing
