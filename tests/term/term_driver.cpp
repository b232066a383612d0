// A small program on the terminal window system alone, for the end-to-end
// tests: one frame with a view that shows the lines of a file, a scroll bar
// whose position keys and the wheel move, and a log of every event.
//
//   orvela_term_driver --log FILE [--frame L T W H] [--style HEX] [--title T]
//                      [--vscroll] [--text FILE] [--box-first TEXT]
//
// Keys: Escape ends with status 0; Down, PageDown, Home and End move the
// scroll position (0..100); M opens a message box; X throws an exception that
// nobody catches; F writes to memory it may not (a real SIGSEGV); O
// overflows the stack; K calls abort(); U sets another title without moving
// the frame; W toggles the title bar.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/term/terminal_window_system.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

using namespace orvela::platform;

namespace {

// A page that may not be touched, written to: a fault the program did not ask for.
void WriteToForbiddenMemory() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
}

// Calls itself until the stack is used up; the frames cannot be folded away.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack ends first
  return Recurse(depth + 1) + frame[0];
}

class Driver : public WindowSystemClient {
 public:
  Driver(WindowSystem& ws, FILE* log) : ws_(ws), log_(log) {}

  void open(const FrameState& state, bool vscroll, std::vector<std::u16string> rows) {
    state_ = state;
    rows_ = std::move(rows);
    frame_ = ws_.createFrame(state_);
    state_.outer = ws_.updateFrame(frame_, state_);
    logRect("frame", state_.outer);
    view_.style = vscroll ? kStyleVScroll : 0;
    view_.scrollMin = 0;
    view_.scrollMax = 100;
    ws_.updateView(frame_, view_);
    layout();
  }

  bool running() const { return running_; }
  int status() const { return status_; }

  void onKey(NativeHandle, unsigned vk, unsigned modifiers) override {
    log("key 0x%02X %u", vk, modifiers);
    if (modifiers != 0) return;
    switch (vk) {
      case 0x1B: running_ = false; status_ = 0; break;
      case 0x28: moveTo(view_.scrollPos + 1); break;
      case 0x22: moveTo(view_.scrollPos + 10); break;
      case 0x24: moveTo(0); break;
      case 0x23: moveTo(100); break;
      case 'M': showBox(owner(), u"Driver", u"Hello from the box"); break;
      case 'X': throw std::runtime_error("driver: deliberate failure");
      case 'F': WriteToForbiddenMemory(); break;
      case 'O': log("overflow %d", Recurse(0)); break;
      case 'K': std::abort();
      case 'U':
        state_.title = u"Renamed";
        state_.outer = ws_.updateFrame(frame_, state_);
        logRect("frame", state_.outer);
        break;
      case 'W':
        state_.style ^= 0x00400000;  // the dialog-frame half of the title bar
        state_.outer = ws_.updateFrame(frame_, state_);
        layout();
        break;
      default: break;
    }
  }
  void onVScroll(NativeHandle, int code, int pos) override {
    log("vscroll %d %d", code, pos);
    if (code == kSbLineDown) moveTo(view_.scrollPos + 1);
    if (code == kSbLineUp) moveTo(view_.scrollPos - 1);
  }
  void onFrameConfigured(NativeHandle, Rect outer) override {
    state_.outer = outer;
    logRect("configured", outer);
    layout();
  }
  void onCloseRequest(NativeHandle) override { running_ = false; }
  void onExpose(NativeHandle) override { paint(); }

  void showBox(NativeHandle owner, std::u16string_view caption, std::u16string_view text) {
    std::uint64_t box = ws_.openMessageBox(owner, caption, text, 0);
    log("box open");
    while (ws_.messageBoxOpen(box) && ws_.waitEvents(-1)) {
    }
    log("box closed");
  }

 private:
  NativeHandle owner() const { return frame_; }

  void moveTo(int pos) {
    view_.scrollPos = std::clamp(pos, view_.scrollMin, view_.scrollMax);
    ws_.updateView(frame_, view_);
    log("pos %d", view_.scrollPos);
  }

  void layout() {
    Size client = ws_.frameClientSize(frame_, state_.outer, state_.style);
    log("client %d %d", client.cx, client.cy);
    paint();
  }

  // As a view paints: one row per line, each clipped to its own extent.
  void paint() {
    TextMetrics m = ws_.textMetrics(0);
    int h = m.height + m.externalLeading;
    ViewPaint p;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      TextRun run;
      run.x = 0;
      run.y = static_cast<int>(r) * h;
      run.text = rows_[r];
      Size extent = ws_.textExtent(0, run.text);
      run.clip = {0, run.y, extent.cx, run.y + extent.cy};
      p.runs.push_back(run);
    }
    ws_.paintView(frame_, p);
  }

  void logRect(const char* what, const Rect& r) { log("%s %d %d %d %d", what, r.left, r.top, r.right, r.bottom); }

  __attribute__((format(printf, 2, 3))) void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(log_, format, args);
    va_end(args);
    std::fputc('\n', log_);
    std::fflush(log_);
  }

  WindowSystem& ws_;
  FILE* log_;
  FrameState state_;
  ViewState view_;
  NativeHandle frame_ = 0;
  std::vector<std::u16string> rows_;
  bool running_ = true;
  int status_ = 0;
};

std::vector<std::u16string> ReadRows(const std::string& path) {
  std::vector<std::u16string> rows;
  if (path.empty()) {
    for (int i = 0; i < 40; ++i) rows.push_back(Utf8ToUtf16Escaped("row " + std::to_string(i)));
    return rows;
  }
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) rows.push_back(Utf8ToUtf16Escaped(line));
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  std::string logPath = "/dev/null", textPath, boxText;
  bool vscroll = false, boxFirst = false;
  FrameState state;
  state.outer = {100, 100, 500, 350};
  state.style = 0x00880000;
  state.title = u"Driver";
  state.visible = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--log") logPath = next();
    else if (a == "--text") textPath = next();
    else if (a == "--vscroll") vscroll = true;
    else if (a == "--title") state.title = Utf8ToUtf16Escaped(next());
    else if (a == "--style") state.style = static_cast<std::uint32_t>(std::stoul(next(), nullptr, 16));
    else if (a == "--box-first") { boxFirst = true; boxText = next(); }
    else if (a == "--frame") {
      int l = std::stoi(next()), t = std::stoi(next()), w = std::stoi(next()), h = std::stoi(next());
      state.outer = {l, t, l + w, t + h};
    }
  }
  FILE* log = std::fopen(logPath.c_str(), "w");
  if (log == nullptr) return 3;
  std::string error;
  std::unique_ptr<WindowSystem> ws = CreateTerminalWindowSystem(error);
  if (!ws) {
    std::fprintf(stderr, "driver: %s\n", error.c_str());
    std::fprintf(log, "error %s\n", error.c_str());
    return 2;
  }
  Driver driver(*ws, log);
  ws->setClient(&driver);
  if (boxFirst) {
    driver.showBox(0, u"Folium", Utf8ToUtf16Escaped(boxText));
    return 1;
  }
  driver.open(state, vscroll, ReadRows(textPath));
  std::fprintf(log, "pid %d\nready\n", static_cast<int>(::getpid()));
  std::fflush(log);
  while (driver.running() && ws->waitEvents(-1)) {
  }
  std::fprintf(log, "end\n");
  std::fclose(log);
  return driver.status();
}
