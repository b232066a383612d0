/*
 * Runs a command as a child process and times it by the steady clock, from just before the spawn
 * until the child has been waited for. A run either reads the child's standard output through a
 * pipe and takes a number from it, or sends that output to /dev/null. A failed pipe, spawn or exit
 * status throws nothing and leaves ok false.
 */
#include "bench/external_counters.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace orvela::bench {

namespace {

// The pointers refer to argv's own strings, so argv must outlive the result. It must name at least
// the program, which the callers take from args[0].
std::vector<char*> Arguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

CounterRun RunOnce(const std::vector<std::string>& argv) {
  CounterRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  std::vector<char*> args = Arguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its copy of the write end, or the read loop below would never see end
  // of file.
  close(out[1]);
  std::string text;
  char buf[256];
  // Drained before waitpid: a child that prints more than the pipe holds would block and never
  // exit.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Parsing stops at the first character that is no digit, so "1000 big.txt" gives 1000.
  run.count = std::strtoull(text.c_str(), nullptr, 10);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

CounterRun RunDiscarding(const std::vector<std::string>& argv) {
  CounterRun run;
  std::vector<char*> args = Arguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

CounterRun RunCounterOnce(const std::vector<std::string>& argv) { return RunOnce(argv); }

CounterRun RunCounter(const std::vector<std::string>& argv, int runs) {
  CounterRun best;
  for (int i = 0; i < runs; ++i) {
    CounterRun r = RunOnce(argv);
    if (!r.ok) return r;
    // best.seconds starts at 0, which no run could beat, so the first run is taken because best.ok
    // is still false.
    if (!best.ok || r.seconds < best.seconds) best = r;
  }
  return best;
}

}  // namespace orvela::bench
