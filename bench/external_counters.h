// The system's own line counters, run on the same file for comparison.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvela::bench {

struct CounterRun {
  std::uint64_t count = 0;  // the number the tool printed
  double seconds = 0;       // wall time from start to exit, the best of the runs
  bool ok = false;
};

// Runs the command (argv[0] looked up in PATH) `runs` times with its output
// in a pipe, and keeps the fastest run.
CounterRun RunCounter(const std::vector<std::string>& argv, int runs);
// One run, its wall time as it came.
CounterRun RunCounterOnce(const std::vector<std::string>& argv);

// Runs the command once with its output going to /dev/null (count is 0).
CounterRun RunDiscarding(const std::vector<std::string>& argv);

}  // namespace orvela::bench
