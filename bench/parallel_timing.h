// The index on several cores: its speed with 1, 2, 4 and all threads beside
// `wc -l`, and the whole program from its start to the last line composed
// after End (headless, the clock still, so the first pass takes the whole
// file) with one thread and with all, beside `wc -l`, with its peak memory.
// Medians of several runs, the tools taking turns, page cache warm.
#pragma once
#include <cstdint>
#include <string>

#include "bench/input_files.h"

namespace orvela::bench {

struct ThreadRun {
  double seconds = 0;
  std::uint64_t entries = 0, finalPos = 0, fromWorkers = 0;
};

// The index as the first pass builds it with this many threads, from opening
// the file to its end, the index reserved as the viewer reserves it, in this
// process, under the system code page in force.
ThreadRun IndexWithThreads(const std::string& path, unsigned threads, std::uint64_t capacity);

struct ProgramRun {
  double seconds = 0;
  std::uint64_t peakKiB = 0;
  bool ok = false;
};

// The executable viewing a file as `whole` runs it: headless, the script
// "key End", settings in dir that let it index `entries` entries (and 1000
// more); timed from its start to its exit.
class ProgramViewing {
 public:
  ProgramViewing(const ScratchDir& dir, std::string program, std::uint64_t entries);
  // ORVELA_INDEX_THREADS set to threads (0: unset, all threads), and
  // ORVELA_CHARSET to charset when given.
  ProgramRun Run(const std::string& file, unsigned threads, const char* charset = nullptr) const;
  // One run with a dump after End: whether its index held all `entries`.
  bool EndShowsLastLine(const std::string& file, std::uint64_t entries, unsigned threads,
                        const char* charset = nullptr) const;

 private:
  std::string m_program, m_config, m_script, m_check, m_out;
};

// For each of the six kinds of the index tables whose name holds `only`.
void ThreadRows(const ScratchDir& dir, std::uint64_t bytes, int runs, const std::string& only);

// A log of `bytes` bytes (and one of eightBytes, when not 0) and 100 M short
// lines, each viewed by the executable `program` `runs` times.
void WholeProgramRows(const ScratchDir& dir, const std::string& program, std::uint64_t bytes,
                      std::uint64_t eightBytes, int runs);

}  // namespace orvela::bench
