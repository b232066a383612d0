// Runs a program with arguments, environment additions and standard input,
// and collects its output and exit status, with a time limit.
#pragma once
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int exitCode = -1;      // -1 when killed by a signal or the time limit
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) ours
  std::vector<std::string> unsetEnv;
  std::string input;
  std::chrono::milliseconds timeout{60000};
  std::string workingDirectory;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// A started program whose standard input, output and error are pipes held by
// the caller (close-on-exec), for a caller that talks to it as it runs. Uses
// the environment and working directory of the options; throws when the
// program cannot be started.
struct SpawnedProcess {
  int pid = -1;
  int in = -1, out = -1, err = -1;
};
SpawnedProcess SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options = {});

}  // namespace testsupport
