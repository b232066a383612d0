/*
 * Runs a program in a tmux server of its own and watches it from outside. Each operation on a
 * session starts a short-lived tmux client through RunCommand and takes its status or output as
 * the answer. Waiting is polling: the screen, the pane's state or a file is read anew until a test
 * holds or the time is up. A status file ties run() to waitExit(): the shell in the pane writes
 * it, and waitExit() falls back on it. ScreenColumns works apart from the session, on one captured
 * line.
 */
#include "tests/term/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvela::test {
namespace {

std::atomic<int> g_sessions{0};
constexpr auto kPoll = std::chrono::milliseconds(50);

}  // namespace

// The status stays -1 when the temporary file or the program cannot be created or started, so a
// test against 0 covers that too. The wait for the program has no time limit.
CommandResult RunCommand(const std::vector<std::string>& argv) {
  // Output goes to an unlinked file rather than a pipe: a tmux server that
  // the command starts keeps its standard output open for as long as it runs.
  CommandResult result;
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ::fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // As a shell reports it: exit code 3 gives 3, death by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child wrote through a duplicate of this descriptor, and both share one file offset,
    // which now stands at the end; without the rewind nothing would be read.
    std::rewind(out);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) result.output.append(buffer, n);
  }
  std::fclose(out);
  return result;
}

std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool TmuxAvailable() { return RunCommand({"tmux", "-V"}).status == 0; }

TmuxSession::TmuxSession(int columns, int rows) {
  socket_ = "orvela-test-" + std::to_string(::getpid()) + "-" + std::to_string(g_sessions++);
  statusFile_ = "/tmp/" + socket_ + ".status";
  // The pane starts with a placeholder; options are set before the real
  // program runs, so it sees the final size from its first moment.
  ok_ = tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
              std::to_string(rows), "sleep 600"})
            .status == 0;
  // Leaves socketPath_ empty, so the destructor neither kills a server nor removes a socket.
  if (!ok_) return;
  socketPath_ = display("#{socket_path}");
  tmux({"set-option", "-g", "status", "off"});
  tmux({"set-option", "-g", "remain-on-exit", "on"});
  resize(columns, rows);
}

TmuxSession::~TmuxSession() {
  if (ok_) tmux({"kill-server"});
  // The server leaves its socket behind.
  if (!socketPath_.empty()) std::remove(socketPath_.c_str());
  std::remove(statusFile_.c_str());
}

CommandResult TmuxSession::tmux(std::vector<std::string> args) {
  // -L keeps the server apart from the user's own, and -f /dev/null keeps the user's configuration
  // out of the tests.
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

bool TmuxSession::run(const std::string& shellCommand) {
  // A status left by an earlier program would otherwise be taken by waitExit() for this one's.
  std::remove(statusFile_.c_str());
  // Ctrl+C reaches the whole process group: this shell lives on to write
  // the status (its children still get the default action).
  std::string command = "trap : INT\n" + shellCommand + "\ns=$?; echo $s > " + ShellQuote(statusFile_) + "; exit $s";
  return tmux({"respawn-pane", "-k", "-t", "t", command}).status == 0;
}

void TmuxSession::keys(const std::vector<std::string>& names) {
  for (const std::string& name : names) tmux({"send-keys", "-t", "t", name});
}

void TmuxSession::bytes(const std::string& raw) {
  std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
  char hex[4];
  // Unsigned matters: where char is signed, 0xE9 would print as ffffffe9 and be cut to fff, while
  // here it gives e9.
  for (unsigned char c : raw) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  tmux(args);
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxSession::screen() {
  std::vector<std::string> lines;
  std::istringstream in(tmux({"capture-pane", "-p", "-N", "-t", "t"}).output);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> TmuxSession::screenWithAttributes() {
  std::vector<std::string> lines;
  std::istringstream in(tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}).output);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string TmuxSession::display(const std::string& format) {
  std::string out = tmux({"display-message", "-p", "-t", "t", format}).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxSession::waitFor(const std::function<bool(const std::vector<std::string>&)>& test,
                          std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The test comes before the look at the clock, so even a zero timeout checks the screen once.
    if (test(screen())) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return waitFor(
      [&](const std::vector<std::string>& lines) {
        for (const std::string& l : lines)
          if (l.find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
}

std::optional<int> TmuxSession::waitExit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // One query, so that the values belong together.
    std::string state = display("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
    // 1:3: is an exit with 3, and 1::9 a death by signal 9, returned as 137. A live pane, or an
    // empty answer from a failed query, means another round.
    auto first = state.find(':'), second = state.rfind(':');
    if (first != std::string::npos && second != first && state.substr(0, first) == "1") {
      std::string status = state.substr(first + 1, second - first - 1);
      std::string signal = state.substr(second + 1);
      if (!signal.empty() && signal != "0") return 128 + std::stoi(signal);
      if (!status.empty()) return std::stoi(status);
      // tmux 3.3 now and then marks a pane dead without ever recording how
      // its process ended; the status the shell wrote then says it.
      std::string written = ReadFile(statusFile_);
      // echo ends the number with a newline; without one the file is absent or half written, and
      // the next round looks again.
      if (!written.empty() && written.back() == '\n') return std::stoi(written);
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
}

int TmuxSession::panePid() { return std::stoi(display("#{pane_pid}")); }

std::string TmuxSession::dump() {
  std::string out;
  for (const std::string& l : screen()) out += "|" + l + "\n";
  return out;
}

// A file that cannot be opened reads as empty text, so polling can start before the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitForFileText(const std::string& path, const std::string& text,
                     std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace orvela::test

#include <clocale>
#include <cwchar>

namespace orvela::test {

std::vector<std::string> ScreenColumns(const std::string& line) {
  // Done once, on the first call, and for the whole process: mbrtowc and wcwidth both go by this
  // locale.
  static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  (void)utf8;
  std::vector<std::string> columns;
  std::mbstate_t state{};
  std::size_t pos = 0;
  while (pos < line.size()) {
    wchar_t wc;
    std::size_t n = std::mbrtowc(&wc, line.data() + pos, line.size() - pos, &state);
    // A NUL, an invalid byte or a cut-off sequence takes one byte and one column. The '?' only
    // supplies a width of 1; the raw byte is what gets stored. The state is reset because an error
    // leaves it unspecified.
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      state = {};
      n = 1;
      wc = L'?';
    }
    std::string bytes = line.substr(pos, n);
    pos += n;
    int w = ::wcwidth(wc);
    if (w == 0 && !columns.empty()) {
      // Rides on the last character drawn (skip a wide character's filler).
      std::size_t i = columns.size() - 1;
      if (columns[i].empty() && i > 0) --i;
      columns[i] += bytes;
      continue;
    }
    columns.push_back(bytes);
    // The filler keeps index and column equal: a, a wide character and b give four entries, with b
    // at index 3.
    if (w == 2) columns.push_back("");
  }
  return columns;
}

}  // namespace orvela::test
