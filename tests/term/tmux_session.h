// A private tmux server with one pane of a given size, for tests that drive a
// program in a real terminal: keys in, screen text out, exit status.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvela::test {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a program (no shell) and collects its standard output.
CommandResult RunCommand(const std::vector<std::string>& argv);

// Quotes a word for sh.
std::string ShellQuote(const std::string& word);

bool TmuxAvailable();

class TmuxSession {
 public:
  // Starts a server with a unique socket name and a pane of columns x rows
  // that keeps its last screen when its program ends.
  TmuxSession(int columns, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool ok() const { return ok_; }
  // Runs a shell command in the pane, replacing whatever ran there. The pane
  // stays, with its last screen, once the command has ended.
  bool run(const std::string& shellCommand);
  // send-keys with tmux key names ("NPage", "C-NPage", "Escape", "a").
  void keys(const std::vector<std::string>& names);
  // send-keys -H: raw bytes, as a terminal would send them.
  void bytes(const std::string& raw);
  void resize(int columns, int rows);

  std::vector<std::string> screen();  // the visible lines
  // The visible lines with their attributes as SGR escape sequences
  // (reverse video is ESC [7m).
  std::vector<std::string> screenWithAttributes();
  std::string display(const std::string& format);

  // Polls the screen until the predicate holds; false after the timeout.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& test,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool waitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The exit status once the pane's program has ended, or nothing.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  int panePid();

  std::string dump();  // the screen as text, for failure messages

 private:
  CommandResult tmux(std::vector<std::string> args);

  std::string socket_, socketPath_;
  std::string statusFile_;  // the shell writes the program's exit status here
  bool ok_ = false;
};

// Polls a file until it contains the text; false after the timeout.
bool WaitForFileText(const std::string& path, const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
std::string ReadFile(const std::string& path);

}  // namespace orvela::test

namespace orvela::test {

// A captured line split into terminal columns: each entry is the character
// drawn in that column with its combining characters, "" for the second
// column of a wide character. Decoded as UTF-8.
std::vector<std::string> ScreenColumns(const std::string& line);

}  // namespace orvela::test
