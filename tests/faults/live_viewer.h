// The viewer in its scripting mode, fed one command at a time, so that a test
// can change the viewed file between commands while the viewer runs. Every
// wait is bounded: a viewer that hangs fails the test instead of stopping it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/json.h"

namespace testsupport {

class LiveViewer {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;

  // Starts the executable with ORVELA_UI=headless and the extra variables.
  LiveViewer(const std::filesystem::path& executable, const std::vector<std::string>& args,
             const Env& env = {}, std::chrono::milliseconds timeout = std::chrono::seconds(120));
  ~LiveViewer();
  LiveViewer(const LiveViewer&) = delete;
  LiveViewer& operator=(const LiveViewer&) = delete;

  void send(const std::string& command);
  // Sends "dump" and returns the state it prints: every command sent before
  // it has then been handled. Throws when the viewer ends or the time is up.
  Json state();

  struct End {
    int exitCode = -1;  // -1 when killed by a signal or the time limit
    int signal = 0;
    bool timedOut = false;
    std::string err;
  };
  // Closes the input, as the end of a script does, and waits for the end.
  End finish();

  const std::vector<Json>& events() const { return m_events; }
  std::vector<Json> of(const std::string& kind) const;

 private:
  // Reads output until pred() holds for the newest event; false at the end of
  // the output or of the time.
  template <class Pred>
  bool readUntil(Pred pred);
  bool pump(int waitMs);

  pid_t m_pid = -1;
  int m_in = -1, m_out = -1, m_err = -1;
  std::chrono::steady_clock::time_point m_deadline;
  std::string m_pending;  // output not yet ended by a newline
  std::string m_errText;
  std::vector<Json> m_events;
  bool m_outOpen = true, m_errOpen = true;
  bool m_timedOut = false;
};

}  // namespace testsupport
