/*
 * Starts the real program repeatedly, on an X server spawned here and on a pseudo-terminal, and
 * prints how long it took to its first and second paint. Each start gets the write end of a pipe
 * as descriptor 3 and is told that number through the environment; every line that comes back is
 * read as a time and set against the clock reading taken just before the fork. The X server lives
 * for the whole table and is stopped when its owner goes out of scope. If it does not start, only
 * the terminal rows are printed.
 */
#include "bench/first_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvela::bench {

namespace {

// Xvfb gets the same number as the literal "3" after -displayfd, so the two must change together.
constexpr int kMarkFd = 3;          // the descriptor the program writes its marks to
constexpr int kWaitMs = 20000;      // for the first mark, at most
constexpr int kNextWaitMs = 5000;   // for the next: the first pass takes 2 s at most
constexpr int kTerminalRows = 24, kTerminalColumns = 80;

// The marks are subtracted from this clock's readings as they stand, so they must be nanoseconds
// of CLOCK_MONOTONIC too.
std::int64_t NowNs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The viewer is expected in the same folder as the running benchmark.
std::string ProgramPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvela").string();
}

// The settings of an install (the shipped file's values), so that no user's
// settings count.
void WriteSettings(const std::string& xdgHome) {
  std::filesystem::create_directories(xdgHome + "/orvela");
  std::ofstream(xdgHome + "/orvela/Orvela.INI")
      << "[Window]\nTitlebar=0\n[Font]\nnSize=12\nnWeight=500\nFaceName=Courier New\n"
         "[ScreenPosition]\nx=100\ny=100\nWidth=400\nHeight=250\n[Alloc]\nMaxNumLines=500000000\n"
         "[Desktop]\nHideTaskBar=1\n";
}

// An X server of the benchmark's own; its display number comes back on a pipe.
class Xvfb {
 public:
  Xvfb() {
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      // Keeps the server's own messages out of the printed table.
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      dup2(p[1], kMarkFd);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      // Reached only if the exec failed. _exit leaves the parent's exit handlers and its copied
      // stdio buffers alone.
      _exit(127);
    }
    // With this end closed here, a server that dies early ends the read loop at once instead of
    // after the full wait.
    close(p[1]);
    std::string number;
    pollfd fd{p[0], POLLIN, 0};
    char c;
    while (poll(&fd, 1, kWaitMs) > 0 && read(p[0], &c, 1) == 1 && c != '\n') number += c;
    close(p[0]);
    // A destructor does not run for an object whose constructor throws, so the child has to be
    // stopped here.
    if (number.empty()) {
      stop();
      throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    display_ = ":" + number;
  }
  ~Xvfb() { stop(); }
  const std::string& display() const { return display_; }

 private:
  // Setting pid_ back to -1 turns a second call into a no-op, so the same process is not signalled
  // or waited for twice.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string display_;
};

void Evict(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  // POSIX_FADV_DONTNEED leaves dirty pages in the cache, so they have to be written back first.
  fsync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// Reads the file to its end just to bring its pages into the page cache; the data is dropped.
void Warm(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> buffer(1 << 20);
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
  close(fd);
}

// A value of -1 stands for a mark that did not arrive in time; SpreadOf leaves such values out.
struct Times {
  double firstMs = -1;      // start to the first paint on the display
  double nextMs = -1;       // start to the paint after it: the one that ends start-up
};

enum class Ui { x11, terminal };

// One start of the program; it is ended once it has painted twice (or the
// wait is over).
Times StartOnce(Ui ui, const std::string& program, const std::string& path, const std::vector<std::string>& env) {
  // Built before the fork, so that the child has little left to do before its execve. The pointers
  // refer to env's strings.
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
  int marks[2];
  if (pipe(marks) != 0) throw std::runtime_error("pipe failed");
  int master = -1;
  struct winsize size{};
  size.ws_row = kTerminalRows;
  size.ws_col = kTerminalColumns;
  const std::int64_t t0 = NowNs();
  // forkpty makes the new terminal the child's standard input, output and error and sets master.
  // After a plain fork master stays -1, which the rest of the function uses to tell the two cases
  // apart.
  const pid_t pid = ui == Ui::terminal ? forkpty(&master, nullptr, nullptr, &size) : fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (ui == Ui::x11) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
    }
    dup2(marks[1], kMarkFd);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // Once the child holds the only write end, its exit shows up as end of file on marks[0], and the
  // loop stops without waiting for the deadline.
  close(marks[1]);
  Times t;
  std::string got;
  int lines = 0;
  std::int64_t deadline = t0 + std::int64_t{kWaitMs} * 1000000;
  while (lines < 2 && NowNs() < deadline) {
    pollfd fds[2] = {{marks[0], POLLIN, 0}, {master, POLLIN, 0}};
    // The timeout of 100 ms brings the loop back to its deadline check even when nothing arrives.
    if (poll(fds, master >= 0 ? 2 : 1, 100) < 0) break;
    char buffer[4096];
    // The terminal's output is read and dropped, so that it never waits on us.
    if (master >= 0 && (fds[1].revents & POLLIN)) (void)!read(master, buffer, sizeof buffer);
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(marks[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      // A read may end inside a line, so only whole lines are taken and the rest waits in got:
      // "123\n45" yields 123 and keeps "45".
      for (std::size_t nl; lines < 2 && (nl = got.find('\n')) != std::string::npos; got.erase(0, nl + 1)) {
        const std::int64_t at = std::strtoll(got.c_str(), nullptr, 10);
        (lines++ == 0 ? t.firstMs : t.nextMs) = static_cast<double>(at - t0) / 1e6;
        // The deadline can only move closer. A first mark 30 ms after t0 brings it from t0 + 20000
        // ms to t0 + 5030 ms.
        deadline = std::min(deadline, at + std::int64_t{kNextWaitMs} * 1000000);
      }
    }
  }
  kill(pid, SIGTERM);
  // Gives the program 50 turns of at most about 20 ms, so a second in all, to end after SIGTERM.
  // The terminal is still drained meanwhile, since a program blocked on writing its last output
  // could not exit.
  for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
    if (master >= 0) {
      char buffer[4096];
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    } else {
      usleep(20000);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(marks[0]);
  if (master >= 0) close(master);
  return t;
}

struct Spread {
  double median = -1, least = -1, most = -1;
};

// Missing times (-1) are dropped before sorting: {30, -1, 10, 20} has the median 20, and {10, 20,
// 30, 40} has 25, the mean of the middle two. If nothing is left, all three fields stay -1, which
// the table prints as a missing paint.
Spread SpreadOf(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

}  // namespace

void FirstScreenRows(const ScratchDir& dir, const std::vector<std::uint64_t>& sizes, int runs) {
  const std::string program = ProgramPath();
  const std::string xdgHome = dir.file("config"), xdgDirs = dir.file("no-system-config");
  WriteSettings(xdgHome);
  std::unique_ptr<Xvfb> xvfb;
  // The exception is caught here so that a machine without Xvfb still gets its terminal rows; the
  // null pointer then skips the X11 ones.
  try {
    xvfb = std::make_unique<Xvfb>();
  } catch (const std::exception& e) {
    std::printf("first screen on X11: %s; the X11 rows are left out\n", e.what());
  }
  std::printf("First screen: the real program from process start (fork) to its first paint on the display, and to\n"
              "the paint after it (which ends start-up), with the settings an install ships (capacity 500 M lines,\n"
              "400 x 250 pixels or the whole terminal); median of %d runs (least-most). Evicted: fsync and\n"
              "POSIX_FADV_DONTNEED on the file before each run.\n",
              runs);
  std::printf("%-22s %9s %-8s %28s %22s\n", "window system", "input", "cache", "first paint ms", "next paint ms");
  for (const std::uint64_t size : sizes) {
    const InputFile in = MakeInput(InputKind::typical, dir.file("first-screen.txt"), size);
    for (const Ui ui : {Ui::x11, Ui::terminal}) {
      if (ui == Ui::x11 && !xvfb) continue;
      // This is the child's whole environment, as execve gets nothing else. The user's own
      // display, locale and configuration folders therefore have no influence on the times.
      std::vector<std::string> env = {"ORVELA_PAINT_MARK_FD=" + std::to_string(kMarkFd), "XDG_CONFIG_HOME=" + xdgHome,
                                      "XDG_CONFIG_DIRS=" + xdgDirs, "HOME=" + dir.path(), "LANG=C.UTF-8"};
      if (ui == Ui::x11) {
        env.push_back("ORVELA_UI=x11");
        env.push_back("DISPLAY=" + xvfb->display());
      } else {
        env.push_back("ORVELA_UI=terminal");
        env.push_back("TERM=xterm-256color");
      }
      for (const bool evicted : {false, true}) {
        std::vector<double> first, next;
        // Warming once is enough for the cached row, while the evicted row needs a new eviction
        // before each start, because every start may bring pages back.
        if (!evicted) Warm(in.path);
        for (int i = 0; i < runs; ++i) {
          if (evicted) Evict(in.path);
          const Times t = StartOnce(ui, program, in.path, env);
          first.push_back(t.firstMs);
          next.push_back(t.nextMs);
        }
        const Spread f = SpreadOf(first), n = SpreadOf(next);
        char firstText[64], nextText[64];
        std::snprintf(firstText, sizeof firstText, "%.1f (%.1f-%.1f)", f.median, f.least, f.most);
        std::snprintf(nextText, sizeof nextText, "%.0f (%.0f-%.0f)", n.median, n.least, n.most);
        std::printf("%-22s %5.0f MiB %-8s %28s %22s%s\n", ui == Ui::x11 ? "X11 (Xvfb)" : "terminal (pty)",
                    static_cast<double>(in.bytes) / (1 << 20), evicted ? "evicted" : "cached",
                    f.median < 0 ? "NO PAINT" : firstText, n.median < 0 ? "none" : nextText,
                    f.median >= 0 && f.median < 50 ? "" : "   GOAL (50 ms) NOT MET");
        // Shows each finished row at once, even when the output goes to a file or pipe and is
        // buffered in full blocks.
        std::fflush(stdout);
      }
    }
    // The inputs can be large and share one name, so each is deleted before the next size is made.
    std::remove(in.path.c_str());
  }
}

}  // namespace orvela::bench
