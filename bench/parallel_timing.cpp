/*
 * Measures indexing speed at two levels: the index alone, built in this process with a chosen
 * number of threads, and the whole executable, spawned with a controlled environment and timed to
 * its exit. Both are set beside `wc -l` on the same file, in rounds that run each contender once,
 * and reported as medians. The in-process runs depend on the system code page, which has to be set
 * before them, while spawned runs get their settings through files and environment variables. Each
 * input is deleted before the next is made, so one large file exists at a time.
 */
#include "bench/parallel_timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench/external_counters.h"
#include "platform/code_page.h"
#include "platform/processors.h"
#include "textfile/tsm_stdio_file.h"
#include "viewer/index_filling.h"
#include "viewer/line_positions.h"

extern char** environ;

namespace orvela::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Start and each Fill are given this same value.
constexpr UINT kCapacity = 2047;
// The largest batch of the first pass.
constexpr ULONGLONG kBatchBytes = 256 * 1024;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Takes a copy, so sorting leaves the caller's samples in run order. An odd count gives the middle
// value, an even one the mean of the middle two: 4, 1, 3, 2 gives 2.5. No samples give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Decimal gigabytes: 600 000 000 bytes in 0.5 s are 1.2. A time of zero gives 0 instead of a
// division by zero.
double Gbps(std::uint64_t bytes, double seconds) { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e9 : 0; }

// Changes the code page for this whole process, so it stays in force until the next call.
void UseCodePage(const char* name) {
  auto cp = platform::CodePage::ForCharset(name);
  if (!cp) throw std::runtime_error(std::string("unknown character set ") + name);
  platform::SetSystemCodePage(*cp);
}

}  // namespace

ThreadRun IndexWithThreads(const std::string& path, unsigned threads, std::uint64_t capacity) {
  ThreadRun run;
  const auto start = Clock::now();
  viewer::LinePositions index;
  // The clamp comes before the narrowing cast, so a huge capacity becomes 0x7FFFFFFF instead of
  // wrapping to a small number.
  if (!index.Reserve(static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, 0x7FFFFFFF))))
    throw std::runtime_error("cannot reserve the index");
  CTSMStdioFile file;
  if (!file.Open(CString::FromUtf8(path), CFile::modeRead | CFile::shareDenyWrite))
    throw std::runtime_error("cannot open " + path);
  viewer::IndexFiller filler;
  viewer::ParallelIndexShape shape;
  shape.threads = threads;
  filler.Start(file, kCapacity, file.GetReadPosition(), index, shape);
  // Ends at whichever comes first, a full index or the end of the file, so a capacity below the
  // file's line count yields a partial index.
  while (index.Count() < index.Capacity()) {
    if (filler.Fill(file, index, kCapacity, kBatchBytes).bEndOfFile) break;
  }
  // Read before the return, so closing the file and releasing the index are not in the time.
  run.seconds = Since(start);
  run.entries = index.Count();
  run.finalPos = file.GetReadPosition();
  run.fromWorkers = filler.TakenFromWorkers();
  return run;
}

namespace {

// Rows of the same kind must stay next to each other: ThreadRows compares each row only with the
// previous one it ran to decide whether the file can be used again.
const TableRow kSixKinds[] = {
    {InputKind::typical, "ISO-8859-1"}, {InputKind::typical, "UTF-8"},    {InputKind::utf16, "UTF-8"},
    {InputKind::crlf, "ISO-8859-1"},    {InputKind::longLines, "ISO-8859-1"}, {InputKind::utf8Mixed, "UTF-8"},
};

// The executable on the file, headless, its script "key End" (and "dump"
// into `out` when given), ORVELA_INDEX_THREADS set to threads (0: unset),
// ORVELA_CHARSET to charset when given.
ProgramRun RunProgram(const std::string& program, const std::string& file, const std::string& script,
                      const std::string& configHome, unsigned threads, const std::string& out,
                      const char* charset = nullptr) {
  ProgramRun run;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    // rfind with position 0 is a prefix test. Dropping these variables keeps the caller's own
    // settings out of the run, and makes "threads 0" really mean unset.
    if (v.rfind("ORVELA_", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("ORVELA_UI=headless");
  env.push_back("XDG_CONFIG_HOME=" + configHome);
  if (threads) env.push_back("ORVELA_INDEX_THREADS=" + std::to_string(threads));
  if (charset) env.push_back(std::string("ORVELA_CHARSET=") + charset);
  // The pointers are collected only once env is complete, as a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string arg0 = program, arg1 = file;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, script.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Nothing ran: the result keeps its defaults, with ok false and zero seconds.
  if (spawned != 0) return run;
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, so the peak of an earlier run cannot leak into this
  // one. Linux gives ru_maxrss in KiB.
  wait4(pid, &status, 0, &usage);
  run.seconds = Since(start);
  run.peakKiB = static_cast<std::uint64_t>(usage.ru_maxrss);
  // Death by a signal fails the first test, a non-zero exit code the second; the time and the peak
  // are filled in either way.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Writes the settings and both scripts once; the runs then only read them, so dir must outlive
// this object. The folder is created first because a stream does not create missing folders.
ProgramViewing::ProgramViewing(const ScratchDir& dir, std::string program, std::uint64_t entries)
    : m_program(std::move(program)),
      m_config(dir.file("config")),
      m_script(dir.file("end.script")),
      m_check(dir.file("check.script")),
      m_out(dir.file("dump.json")) {
  std::filesystem::create_directories(m_config + "/orvela");
  {
    std::ofstream ini(m_config + "/orvela/Orvela.INI");
    ini << "[Alloc]\nMaxNumLines=" << entries + 1000 << "\n";
  }
  std::ofstream(m_script) << "key End\n";
  std::ofstream(m_check) << "key End\ndump\n";
}

// The empty output name sends standard output to /dev/null, and the script has no dump, so neither
// adds to the timed run.
ProgramRun ProgramViewing::Run(const std::string& file, unsigned threads, const char* charset) const {
  return RunProgram(m_program, file, m_script, m_config, threads, "", charset);
}

// Looks in the dump's text for the expected line count. The output file is truncated at each
// start, so an older dump cannot answer for this run.
bool ProgramViewing::EndShowsLastLine(const std::string& file, std::uint64_t entries, unsigned threads,
                                      const char* charset) const {
  const ProgramRun r = RunProgram(m_program, file, m_check, m_config, threads, m_out, charset);
  return r.ok && ReadAll(m_out).find("\"line_count\":" + std::to_string(entries)) != std::string::npos;
}

namespace {

void WholeOne(const ScratchDir& dir, const std::string& program, const InputFile& in, const char* label,
              int runs, bool indexToo) {
  // Matters only to the in-process index below; the spawned program has its own process and is
  // passed no character set here.
  UseCodePage("ISO-8859-1");
  const ProgramViewing viewing(dir, program, in.lines);
  // Once with a dump: End must show the file's last line.
  const bool shown = viewing.EndShowsLastLine(in.path, in.lines, 1) && viewing.EndShowsLastLine(in.path, in.lines, 0);
  std::vector<double> one, all, wc, index;
  std::uint64_t peakOne = 0, peakAll = 0;
  bool ok = true;
  // One run of each per round, so a slow spell of the machine falls on all of them and not on one
  // alone.
  for (int i = 0; i < runs; ++i) {
    const ProgramRun a = viewing.Run(in.path, 0);
    const ProgramRun s = viewing.Run(in.path, 1);
    const CounterRun w = RunCounter({"wc", "-l", in.path}, 1);
    // One failed run is enough to mark the heading, though its time still enters the median.
    ok = ok && a.ok && s.ok && w.ok;
    all.push_back(a.seconds);
    one.push_back(s.seconds);
    wc.push_back(w.seconds);
    peakAll = std::max(peakAll, a.peakKiB);
    peakOne = std::max(peakOne, s.peakKiB);
    if (indexToo) index.push_back(IndexWithThreads(in.path, viewer::IndexThreads(0), in.lines + 1000).seconds);
  }
  const double w = Median(wc);
  std::printf("%s (%.0f MiB, %llu lines), %d runs%s%s:\n", label, static_cast<double>(in.bytes) / (1 << 20),
              static_cast<unsigned long long>(in.lines), runs, ok ? "" : ", A RUN FAILED",
              shown ? "" : ", END DID NOT SHOW THE LAST LINE");
  // In KiB, and divided by 1024 again when printed as MiB. For 100 million lines it is 800 000 000
  // bytes, about 762.9 MiB, plus 16, so 778.9. It is printed for comparison and not enforced.
  const double bound = (8.0 * static_cast<double>(in.lines) + 16.0 * (1 << 20)) / 1024;
  std::printf("  %-22s median %7.3f s  %6.2f GB/s  wc -l / it %.2f   peak resident %.1f MiB (8 B a line + 16 MiB: %.1f)\n",
              "program, all threads", Median(all), Gbps(in.bytes, Median(all)), w / Median(all),
              static_cast<double>(peakAll) / 1024, bound / 1024);
  std::printf("  %-22s median %7.3f s  %6.2f GB/s  wc -l / it %.2f   peak resident %.1f MiB\n", "program, one thread",
              Median(one), Gbps(in.bytes, Median(one)), w / Median(one), static_cast<double>(peakOne) / 1024);
  std::printf("  %-22s median %7.3f s  %6.2f GB/s\n", "wc -l", w, Gbps(in.bytes, w));
  if (indexToo)
    std::printf("  %-22s median %7.3f s  %6.2f GB/s  program / index %.2f\n", "index, all threads", Median(index),
                Gbps(in.bytes, Median(index)), Median(all) / Median(index));
  std::fflush(stdout);
}

}  // namespace

void ThreadRows(const ScratchDir& dir, std::uint64_t bytes, int runs, const std::string& only) {
  const unsigned all = viewer::IndexThreads(0);
  std::vector<unsigned> counts = {1, 2, 4};
  // With up to 4 threads available the fixed counts stand alone, so no count is measured twice.
  if (all > 4) counts.push_back(all);
  std::printf("the index with 1, 2, 4 and all (%u) threads, %u processors available\n\n", all,
              platform::ProcessorsAvailable());
  InputFile in;
  const TableRow* made = nullptr;
  for (const TableRow& k : kSixKinds) {
    if (std::string(InputName(k.kind)).find(only) == std::string::npos) continue;
    if (!made || made->kind != k.kind) {
      if (!in.path.empty()) std::remove(in.path.c_str());
      in = MakeInput(k.kind, dir.file("threads.txt"), bytes);
      made = &k;
    }
    UseCodePage(k.codePage);
    // Room for one entry per byte and 16 more, up to the limit IndexWithThreads also applies.
    const std::uint64_t capacity = std::min<std::uint64_t>(in.bytes + 16, 0x7FFFFFFF);
    std::vector<std::vector<double>> seconds(counts.size());
    std::vector<double> wc;
    ThreadRun first;
    bool differ = false, unused = false;
    for (int i = 0; i < runs; ++i) {
      for (std::size_t c = 0; c < counts.size(); ++c) {
        const ThreadRun r = IndexWithThreads(in.path, counts[c], capacity);
        // The first run with one thread is the reference for all later ones. Only the entry count
        // and the final file position are compared, not the single entries.
        if (i == 0 && c == 0) first = r;
        differ |= r.entries != first.entries || r.finalPos != first.finalPos;
        // A run with one thread is exempt, since it is not expected to take anything from workers.
        unused |= counts[c] > 1 && r.fromWorkers == 0;
        seconds[c].push_back(r.seconds);
      }
      wc.push_back(RunCounter({"wc", "-l", in.path}, 1).seconds);
    }
    const double w = Median(wc);
    std::printf("%s, %s (%llu entries, %.0f MiB), %d runs; wc -l median %.3f s, %.2f GB/s\n", InputName(k.kind),
                k.codePage, static_cast<unsigned long long>(first.entries), static_cast<double>(in.bytes) / (1 << 20),
                runs, w, Gbps(in.bytes, w));
    for (std::size_t c = 0; c < counts.size(); ++c) {
      const double m = Median(seconds[c]);
      std::printf("  %2u threads  median %7.3f s  %6.2f GB/s  wc -l / index %5.2f  (min %.3f, max %.3f)\n", counts[c], m,
                  Gbps(in.bytes, m), w / m, *std::min_element(seconds[c].begin(), seconds[c].end()),
                  *std::max_element(seconds[c].begin(), seconds[c].end()));
    }
    if (differ) std::printf("  THE INDEXES DIFFER between thread counts\n");
    if (unused) std::printf("  THE WORKERS WERE NOT USED\n");
    std::fflush(stdout);
  }
  // The loop removes a file only when another kind replaces it, so the last one is left for here.
  if (!in.path.empty()) std::remove(in.path.c_str());
}

// The log and the short lines are always run; the second log, skipped when eightBytes is 0, also
// times the in-process index to show how much the rest of the program adds.
void WholeProgramRows(const ScratchDir& dir, const std::string& program, std::uint64_t bytes, std::uint64_t eightBytes,
                      int runs) {
  std::printf("the whole program: headless, script \"key End\", the clock still (the first pass takes the whole\n"
              "file), from its start to its exit; all threads (%u) and ORVELA_INDEX_THREADS=1\n\n",
              viewer::IndexThreads(0));
  {
    const InputFile in = MakeInput(InputKind::typical, dir.file("whole.txt"), bytes);
    WholeOne(dir, program, in, "log (8-bit, lines of 20-120)", runs, false);
    std::remove(in.path.c_str());
  }
  {
    // Lines of 1 to 9 characters, 6 bytes on average: 100 M of them.
    const InputFile in = MakeInput(InputKind::shortLines, dir.file("whole.txt"), 600'000'000);
    WholeOne(dir, program, in, "short lines (1-9)", runs, false);
    std::remove(in.path.c_str());
  }
  if (eightBytes) {
    const InputFile in = MakeInput(InputKind::typical, dir.file("whole.txt"), eightBytes);
    WholeOne(dir, program, in, "log (8-bit, lines of 20-120)", runs, true);
    std::remove(in.path.c_str());
  }
}

}  // namespace orvela::bench
