#include "platform/term/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/term/cell_layout.h"
#include "platform/term/curses_include.h"
#include "platform/term/frame_geometry.h"
#include "platform/term/terminal_restore.h"
#include "platform/term/terminal_type.h"
#include "platform/term/terminal_window_system.h"

namespace orvela::platform {

std::unique_ptr<WindowSystem> CreateTerminalWindowSystem(std::string& error) {
  return term::TerminalBackend::Create(error);
}

}  // namespace orvela::platform

namespace orvela::platform::term {
namespace {

bool g_exists = false;

// The terminal resize handler chains to the one curses installed and wakes
// waitEvents through a pipe, so that a resize never waits for a key.
int g_wakeFd = -1;
struct sigaction g_cursesWinch;
bool g_winchChained = false;

void OnWinch(int sig) {
  int saved = errno;
  if (g_cursesWinch.sa_handler != SIG_DFL && g_cursesWinch.sa_handler != SIG_IGN &&
      g_cursesWinch.sa_handler != nullptr)
    g_cursesWinch.sa_handler(sig);
  if (g_wakeFd >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wakeFd, &byte, 1);
  }
  errno = saved;
}

// The bytes that undo the screen set-up when curses cannot run endwin.
std::string UndoSequence() {
  std::string undo;
  std::string xm = TerminfoString("XM");
  std::string mouse = TerminfoString("kmous");
  if (!xm.empty()) {
    if (const char* off = tiparm(xm.c_str(), 0)) undo += off;
  } else if (!mouse.empty()) {
    undo += "\x1b[?1000l";
    if (mouse.starts_with("\x1b[<")) undo += "\x1b[?1006l";
  }
  undo += TerminfoString("rmkx");
  undo += TerminfoString("sgr0");
  undo += TerminfoString("cnorm");
  std::string rmcup = TerminfoString("rmcup");
  undo += rmcup.empty() ? std::string("\r\n") : rmcup;
  return undo;
}

}  // namespace

std::unique_ptr<WindowSystem> TerminalBackend::Create(std::string& error) {
  if (g_exists) {
    error = "the terminal is already in use by this program";
    return nullptr;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output are not a terminal";
    return nullptr;
  }
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  if (!backend->start(error)) return nullptr;
  return backend;
}

bool TerminalBackend::start(std::string& error) {
  // Wide characters need the user's character type; a program that set its
  // own keeps it.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::string_view(ctype) == "C") std::setlocale(LC_CTYPE, "");

  if (!TerminalTypeUsable(STDOUT_FILENO, error)) return false;
  // Before curses starts: it then keeps its hands off SIGINT and SIGTERM.
  InstallTerminalGuard(STDIN_FILENO);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    RemoveTerminalGuard();
    const char* type = std::getenv("TERM");
    error = std::string("curses cannot start on the terminal type \"") + (type ? type : "") + "\"";
    return false;
  }
  g_exists = true;
  // From here on any end gives the terminal back (the sequence turns the
  // mouse reporting off too, which is switched on below).
  ArmTerminalGuard(UndoSequence());

  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  curs_set(0);
  mouseinterval(0);
  mmask_t wheel = BUTTON4_PRESSED;
#ifdef BUTTON5_PRESSED
  wheel |= BUTTON5_PRESSED;
#endif
  mousemask(wheel, nullptr);
  buildKeyMap();

  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    g_wakeFd = wakeWrite_;
    struct sigaction action = {};
    action.sa_handler = OnWinch;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_winchChained = ::sigaction(SIGWINCH, &action, &g_cursesWinch) == 0;
  }
  render();
  return true;
}

TerminalBackend::~TerminalBackend() {
  if (g_winchChained) ::sigaction(SIGWINCH, &g_cursesWinch, nullptr);
  g_winchChained = false;
  g_wakeFd = -1;
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
  if (screen_ != nullptr) {
    curs_set(1);
    endwin();
    RemoveTerminalGuard();
    delscreen(screen_);
    g_exists = false;
  }
}

int TerminalBackend::columns() const { return COLS; }
int TerminalBackend::rows() const { return LINES; }

// ---- Frames ----

NativeHandle TerminalBackend::createFrame(const FrameState& state) {
  NativeHandle handle = nextFrame_++;
  Frame& frame = frames_[handle];
  frame.state = state;
  frame.requested = state.outer;
  frame.state.outer = PlaceFrame(state.outer, columns(), rows());
  dirty_ = true;
  return handle;
}

Rect TerminalBackend::updateFrame(NativeHandle handle, const FrameState& state) {
  auto it = frames_.find(handle);
  if (it == frames_.end()) return state.outer;
  Frame& frame = it->second;
  // The program hands back the rectangle it was given for changes that do
  // not move the frame; only a different one is a new request.
  if (state.outer != frame.state.outer) frame.requested = state.outer;
  frame.state = state;
  frame.state.outer = PlaceFrame(frame.requested, columns(), rows());
  dirty_ = true;
  return frame.state.outer;
}

void TerminalBackend::destroyFrame(NativeHandle handle) {
  frames_.erase(handle);
  dirty_ = true;
}

Size TerminalBackend::frameClientSize(NativeHandle, const Rect& outer, std::uint32_t style) {
  Rect client = ClientRect(outer, style);
  return {client.width(), client.height()};
}

void TerminalBackend::updateView(NativeHandle handle, const ViewState& state) {
  auto it = frames_.find(handle);
  if (it == frames_.end()) return;
  it->second.view = state;
  dirty_ = true;
}

// ---- Fonts: every font is the terminal's, one cell high ----

FontHandle TerminalBackend::createFont(const FontSpec&) { return nextFont_++; }

void TerminalBackend::destroyFont(FontHandle) {}

TextMetrics TerminalBackend::textMetrics(FontHandle) {
  TextMetrics m;
  m.height = 1;
  m.ascent = 1;
  m.descent = 0;
  m.internalLeading = 0;
  m.externalLeading = 0;
  m.aveCharWidth = 1;
  m.maxCharWidth = 2;
  return m;
}

Size TerminalBackend::textExtent(FontHandle, std::u16string_view text) {
  return {CellsWidth(text), 1};
}

void TerminalBackend::paintView(NativeHandle handle, const ViewPaint& paint) {
  auto it = frames_.find(handle);
  if (it == frames_.end()) return;
  it->second.paint = paint;
  dirty_ = true;
  paintPending_ = true;
}

// ---- Message boxes ----

std::uint64_t TerminalBackend::openMessageBox(NativeHandle, std::u16string_view caption,
                                              std::u16string_view text, unsigned) {
  Box box;
  box.id = nextBox_++;
  box.caption = caption;
  box.text = text;
  boxes_.push_back(std::move(box));
  dirty_ = true;
  return boxes_.back().id;
}

bool TerminalBackend::messageBoxOpen(std::uint64_t id) {
  for (const Box& box : boxes_)
    if (box.id == id) return true;
  return false;
}

// ---- Events and time ----

bool TerminalBackend::waitEvents(int timeoutMs) {
  if (hungUp_) return false;
  if (dirty_) render();
  // Input that curses has already read from the terminal shows no longer on
  // the file descriptor: look there first.
  if (readInput()) {
    if (dirty_) render();
    return true;
  }
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  int count = wakeRead_ >= 0 ? 2 : 1;
  int ready = ::poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
  if (ready < 0 && errno != EINTR) {
    hungUp_ = true;
    return false;
  }
  bool gone = ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) {
    char buffer[64];
    while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
  }
  if (!readInput() && gone) {
    hungUp_ = true;  // the terminal went away: no key can come any more
    return false;
  }
  if (dirty_) render();
  return true;
}

void TerminalBackend::presentWhileBusy() {
  if (dirty_ && !hungUp_) render();
}

std::uint32_t TerminalBackend::tickCount() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                     static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace orvela::platform::term
