/*
 * Starts a child program with its three standard streams on pipes, and can run it to its end while
 * feeding its input and collecting its output. RunProcess builds on SpawnProcess, then serves all
 * three pipes from one poll loop, so neither side stalls on a full pipe. The loop ends when both
 * output pipes are closed or the time limit passes; only then is the child reaped and its status
 * read.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

std::vector<std::string> MergedEnvironment(const ProcessOptions& o) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    auto eq = s.find('=');
    // Splits at the first equals sign, so a value may contain more of them: "A=b=c" gives the name
    // A and the value "b=c".
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // Removal comes before the additions, so a name in both lists ends up set. Among repeated
  // additions the last one wins.
  for (const auto& name : o.unsetEnv) env.erase(name);
  for (const auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

SpawnedProcess SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends held here out of the child; its copies at 0, 1 and 2, made
  // by dup2, stay open. If the child inherited the write end of its own input, it would never see
  // end of file there.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

  std::vector<std::string> argvStore{program};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argvStore, which must not grow or go away before posix_spawn has
  // returned.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = MergedEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here too, or reads from its output would never report end of
  // file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // posix_spawn returns the error number itself, which is why strerror gets rc and not errno.
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
  // The caller now owns the three descriptors and must close them and wait for the pid.
  return {pid, in[1], out[0], err[0]};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  const SpawnedProcess child = SpawnProcess(program, args, options);
  const pid_t pid = child.pid;

  ProcessResult result;
  std::size_t written = 0;
  int inFd = child.in;
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // Writing must not block: a child that is itself stuck on full output would stop reading, and
    // both would wait for each other.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  // A child may exit without reading all its input; the write then fails with an error instead of
  // ending this process.
  signal(SIGPIPE, SIG_IGN);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { fds[n] = {child.out, POLLIN, 0}; outIdx = n++; }
    if (errOpen) { fds[n] = {child.err, POLLIN, 0}; errIdx = n++; }
    if (inFd >= 0) { fds[n] = {inFd, POLLOUT, 0}; inIdx = n++; }
    // Waits 200 ms at most, then the loop checks the deadline again.
    if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count() > 200 ? 200 : left.count())) < 0) continue;
    char buf[65536];
    auto drain = [&](int idx, int fd, std::string& dst, bool& open) {
      // A hang-up also leads to a read, since data may still be in the pipe; only a read that
      // returns nothing marks the stream as closed.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) dst.append(buf, static_cast<std::size_t>(r));
      else open = false;
    };
    drain(outIdx, child.out, result.out, outOpen);
    drain(errIdx, child.err, result.err, errOpen);
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(inFd, options.input.data() + written, options.input.size() - written);
      // A write may take only part: after 65536 of 100000 bytes, the next one starts at 65536 with
      // 34464 left.
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 || written == options.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(child.out);
  close(child.err);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testsupport
