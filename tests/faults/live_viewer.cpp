/*
 * Runs the viewer as a child process and talks to it over three pipes: commands go in as lines,
 * and each non-empty line of its output is parsed as one JSON event. Output is read only inside
 * state() and finish(), which both go through pump(); it gathers events and error text in members
 * that the other methods share. One deadline, set at construction, covers all waits for output
 * together, not each one separately. finish() closes the input, so no command can be sent after
 * it.
 */
#include "tests/faults/live_viewer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/process.h"

namespace testsupport {

namespace {

bool IsEvent(const Json& j, const char* kind) {
  return j["event"].kind() == Json::Kind::String && j["event"].asString() == kind;
}

}  // namespace

LiveViewer::LiveViewer(const std::filesystem::path& executable,
                       const std::vector<std::string>& args, const Env& env,
                       std::chrono::milliseconds timeout)
    : m_deadline(std::chrono::steady_clock::now() + timeout) {
  ProcessOptions options;
  options.env = env;
  options.env.emplace_back("ORVELA_UI", "headless");
  const SpawnedProcess child = SpawnProcess(executable.string(), args, options);
  m_pid = child.pid;
  m_in = child.in;
  m_out = child.out;
  m_err = child.err;
  // Without this, a write to a viewer that has already ended would kill the test process; now
  // write() fails and send() throws. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

LiveViewer::~LiveViewer() {
  if (m_in >= 0) close(m_in);
  // finish() has already reaped the child and set m_pid to -1, so a reused pid is not signalled
  // here.
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_out >= 0) close(m_out);
  if (m_err >= 0) close(m_err);
}

void LiveViewer::send(const std::string& command) {
  if (m_in < 0) throw std::runtime_error("the input is closed");
  const std::string line = command + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t w = write(m_in, line.data() + done, line.size() - done);
    if (w <= 0) throw std::runtime_error("the viewer no longer reads its input: " + m_errText);
    done += static_cast<std::size_t>(w);
  }
}

// False means that both streams have ended; a wait that brings nothing still returns true, so
// callers must check the time themselves.
bool LiveViewer::pump(int waitMs) {
  pollfd fds[2];
  int n = 0, outIdx = -1, errIdx = -1;
  if (m_outOpen) { fds[n] = {m_out, POLLIN, 0}; outIdx = n++; }
  if (m_errOpen) { fds[n] = {m_err, POLLIN, 0}; errIdx = n++; }
  if (n == 0) return false;
  if (poll(fds, static_cast<nfds_t>(n), waitMs) <= 0) return true;
  char buf[65536];
  if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
    ssize_t r = read(m_err, buf, sizeof buf);
    if (r > 0) m_errText.append(buf, static_cast<std::size_t>(r));
    else m_errOpen = false;
  }
  if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
    ssize_t r = read(m_out, buf, sizeof buf);
    if (r > 0) {
      m_pending.append(buf, static_cast<std::size_t>(r));
      std::size_t nl;
      // A read can stop inside a line: after "A\nB" the event A is stored and "B" stays pending
      // until its newline comes.
      while ((nl = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        if (!line.empty()) m_events.push_back(Json::Parse(line));
      }
    } else {
      m_outOpen = false;
    }
  }
  return true;
}

template <class Pred>
bool LiveViewer::readUntil(Pred pred) {
  // Events already stored are skipped, so an earlier state cannot answer a new "dump".
  std::size_t seen = m_events.size();
  for (;;) {
    for (; seen < m_events.size(); ++seen)
      if (pred(m_events[seen])) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      m_timedOut = true;
      return false;
    }
    if (!m_outOpen || !pump(static_cast<int>(std::min<long long>(left.count(), 200)))) return false;
  }
}

Json LiveViewer::state() {
  send("dump");
  if (!readUntil([](const Json& j) { return IsEvent(j, "state"); }))
    throw std::runtime_error(std::string(m_timedOut ? "timed out" : "the viewer ended") +
                             " before its state was printed; stderr: " + m_errText);
  return m_events.back();
}

LiveViewer::End LiveViewer::finish() {
  if (m_in >= 0) {
    close(m_in);
    m_in = -1;
  }
  End end;
  // Both streams are drained before waitpid(), since a child blocked on a full pipe would never
  // exit.
  while ((m_outOpen || m_errOpen) && !m_timedOut) {
    if (std::chrono::steady_clock::now() >= m_deadline) {
      m_timedOut = true;
      break;
    }
    pump(200);
  }
  if (m_timedOut) kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  end.timedOut = m_timedOut;
  end.err = m_errText;
  return end;
}

std::vector<Json> LiveViewer::of(const std::string& kind) const {
  std::vector<Json> out;
  for (const auto& e : m_events)
    if (IsEvent(e, kind.c_str())) out.push_back(e);
  return out;
}

}  // namespace testsupport
