/*
 * Looks at the display from outside by running X command line tools through Shell and parsing
 * their text, so a tool that fails shows up as empty output, which the parsers turn into an empty,
 * zero or nullopt result. Window handles reach those tools as hexadecimal text. Beside that, it
 * drives a WindowSystem until a condition holds, and runs child programs whose output goes to a
 * temporary file that can be read while they run.
 */
#include "tests/x11/display_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace orvela::platform::test {

std::vector<Recorded> Recorder::of(Recorded::Kind kind) const {
  std::vector<Recorded> out;
  for (const auto& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

bool PumpUntil(WindowSystem& ws, const std::function<bool()>& done, int timeoutMs) {
  const std::uint32_t start = ws.tickCount();
  while (!done()) {
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms. As
    // done() is tested first, even a timeout of 0 checks it once.
    if (static_cast<int>(ws.tickCount() - start) > timeoutMs) return false;
    // When waitEvents reports false the loop stops early, and the condition gets one last test.
    if (!ws.waitEvents(20)) return done();
  }
  return true;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string Hex(std::uint64_t window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
  return text;
}

bool WindowManagerRunning() {
  return Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
         std::string::npos;
}

std::optional<WindowInfo> Info(NativeHandle window) {
  const std::string text = Shell("xwininfo -id " + Hex(window) + " 2>/dev/null");
  if (text.empty()) return std::nullopt;
  WindowInfo info;
  auto number = [&](const std::string& label) {
    auto at = text.find(label);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
  };
  info.x = number("Absolute upper-left X:");
  info.y = number("Absolute upper-left Y:");
  info.width = number("Width:");
  info.height = number("Height:");
  info.viewable = text.find("IsViewable") != std::string::npos;
  return info;
}

std::string Props(NativeHandle window) { return Shell("xprop -id " + Hex(window) + " 2>/dev/null"); }

std::vector<int> FrameExtentsOf(NativeHandle window) {
  const std::string text = Shell("xprop -id " + Hex(window) + " _NET_FRAME_EXTENTS 2>/dev/null");
  std::vector<int> values;
  auto at = text.find('=');
  // Without the property xprop prints no '=', so callers can still index four values.
  if (at == std::string::npos) return {0, 0, 0, 0};
  std::istringstream in(text.substr(at + 1));
  std::string item;
  while (std::getline(in, item, ',')) values.push_back(std::atoi(item.c_str()));
  // Pads or cuts to four entries, so indexes 0 to 3 are valid whatever was parsed.
  values.resize(4, 0);
  return values;
}

GrayImage Screenshot(NativeHandle window) {
  const std::string pgm = Shell("xwd -silent -id " + Hex(window) +
                              " | convert-im6.q16 xwd:- -colorspace gray -depth 8 pgm:-");
  GrayImage image;
  // P5, width, height, maximum, each possibly after comment lines, then one blank.
  size_t at = 0;
  auto token = [&]() {
    for (;;) {
      while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
      if (at < pgm.size() && pgm[at] == '#') {
        while (at < pgm.size() && pgm[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const size_t start = at;
    while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    return pgm.substr(start, at - start);
  };
  const std::string magic = token();
  image.width = std::atoi(token().c_str());
  image.height = std::atoi(token().c_str());
  const int maxValue = std::atoi(token().c_str());
  // Skips exactly one byte: the pixels start right after it, and a pixel of value 32 would pass
  // for a blank.
  ++at;
  // Empty output ends here too, its tokens being empty. Callers recognise failure by a width of 0.
  if (magic != "P5" || maxValue != 255 || image.width <= 0 || image.height <= 0 ||
      pgm.size() < at + static_cast<size_t>(image.width) * image.height)
    return {};
  image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(at),
                      pgm.begin() + static_cast<std::ptrdiff_t>(at) + image.width * image.height);
  return image;
}

std::vector<int> InkRows(const GrayImage& image, const Rect& area) {
  std::vector<int> rows;
  // The area is half open and clipped to the image, so at() stays within the pixels.
  for (int y = std::max(0, area.top); y < std::min(image.height, area.bottom); ++y) {
    for (int x = std::max(0, area.left); x < std::min(image.width, area.right); ++x) {
      if (image.at(x, y) < 128) {
        rows.push_back(y);
        // One dark pixel is enough; each row is listed once, in ascending order.
        break;
      }
    }
  }
  return rows;
}

Child::Child(const std::vector<std::string>& argv) {
  char path[] = "/tmp/orvela-child-XXXXXX";
  const int fd = mkstemp(path);
  outPath_ = path;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is redirected; standard error stays the test's own.
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The program is given as a path, with no PATH search. Passing environ lets variables set just
  // before construction reach the child.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
}

Child::~Child() {
  // The child must be gone before its output file is removed.
  kill();
  std::remove(outPath_.c_str());
}

std::string Child::output() const {
  std::ifstream in(outPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Child::exited(int* status) {
  // WNOHANG makes this a poll: waitpid gives 0 while the child runs. Once reaped, the pid may be
  // reused, so it is not waited for again.
  if (!reaped_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  if (reaped_ && status) *status = status_;
  return reaped_ || pid_ <= 0;
}

void Child::kill() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGTERM);
    // Blocks until the child has ended and keeps its raw wait status for later exited() calls.
    waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
}

std::string BinDir() {
  const char* dir = std::getenv("ORVELA_BIN_DIR");
  return dir ? dir : ".";
}

}  // namespace orvela::platform::test
