// Helpers of the display tests: a recording client, waiting while the backend
// runs, and looking at the display from outside (xprop, xwininfo, xdotool,
// screenshots), as a user or another program would.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform::test {

struct Recorded {
  enum Kind { kKey, kVScroll, kConfigured, kClose, kExposed } kind;
  NativeHandle frame = 0;
  unsigned vk = 0, mods = 0;
  int code = 0, pos = 0;
  Rect outer;
};

class Recorder : public WindowSystemClient {
 public:
  void onKey(NativeHandle f, unsigned vk, unsigned mods) override {
    events.push_back({Recorded::kKey, f, vk, mods, 0, 0, {}});
  }
  void onVScroll(NativeHandle f, int code, int pos) override {
    events.push_back({Recorded::kVScroll, f, 0, 0, code, pos, {}});
  }
  void onFrameConfigured(NativeHandle f, Rect outer) override {
    events.push_back({Recorded::kConfigured, f, 0, 0, 0, 0, outer});
  }
  void onCloseRequest(NativeHandle f) override { events.push_back({Recorded::kClose, f, 0, 0, 0, 0, {}}); }
  void onExpose(NativeHandle f) override { events.push_back({Recorded::kExposed, f, 0, 0, 0, 0, {}}); }

  std::vector<Recorded> of(Recorded::Kind kind) const;
  std::vector<Recorded> events;
};

// Lets the backend run until done() holds or timeoutMs pass; false on timeout.
bool PumpUntil(WindowSystem& ws, const std::function<bool()>& done, int timeoutMs = 10000);

// Output of a shell command (standard output only).
std::string Shell(const std::string& command);
std::string Hex(std::uint64_t window);
bool WindowManagerRunning();

struct WindowInfo {
  int x = 0, y = 0, width = 0, height = 0;  // absolute position of the window itself
  bool viewable = false;
};
std::optional<WindowInfo> Info(NativeHandle window);
std::string Props(NativeHandle window);
// _NET_FRAME_EXTENTS as left, right, top, bottom; zeros when there are none.
std::vector<int> FrameExtentsOf(NativeHandle window);

struct GrayImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// The window's contents as seen on the screen.
GrayImage Screenshot(NativeHandle window);
// Rows of area (in image coordinates) holding any pixel darker than mid grey.
std::vector<int> InkRows(const GrayImage& image, const Rect& area);

// A child program with its standard output in a file.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  std::string output() const;
  bool exited(int* status = nullptr);
  void kill();

 private:
  int pid_ = -1;
  std::string outPath_;
  bool reaped_ = false;
  int status_ = 0;
};

std::string BinDir();

}  // namespace orvela::platform::test
