// orvela-bench [size]: index throughput beside wc -l and grep -c '', the
// viewer's first screen, composition after a key, and resident memory, on
// inputs made for the run in a temporary folder. size is the bytes of each
// input, with an optional K, M or G suffix; 1G by default.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/external_counters.h"
#include "bench/index_timing.h"
#include "bench/input_files.h"
#include "bench/viewer_session.h"
#include "platform/code_page.h"

using namespace orvela::bench;

namespace {

std::uint64_t ParseSize(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  std::uint64_t unit = 1;
  if (end && *end) {
    switch (*end) {
      case 'k': case 'K': unit = 1ull << 10; break;
      case 'm': case 'M': unit = 1ull << 20; break;
      case 'g': case 'G': unit = 1ull << 30; break;
      default: throw std::runtime_error("size: a number with K, M or G: " + text);
    }
  }
  if (!(value > 0)) throw std::runtime_error("size must be positive: " + text);
  return static_cast<std::uint64_t>(value * static_cast<double>(unit));
}

void SetCodePage(const char* name) {
  auto cp = orvela::platform::CodePage::ForCharset(name);
  if (!cp) throw std::runtime_error(std::string("unknown character set ") + name);
  orvela::platform::SetSystemCodePage(*cp);
}

double MBps(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

std::string FirstLineWith(const char* file, const char* key) {
  std::FILE* f = std::fopen(file, "r");
  if (!f) return "?";
  char line[512];
  std::string found = "?";
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, std::strlen(key)) == 0) {
      const char* colon = std::strchr(line, ':');
      found = colon ? colon + 1 : line;
      while (!found.empty() && (found.front() == ' ' || found.front() == '\t')) found.erase(0, 1);
      while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) found.pop_back();
      break;
    }
  }
  std::fclose(f);
  return found;
}

void PrintMachine(const std::string& folder, std::uint64_t size) {
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("Orvela benchmarks: each input %.0f MiB, made in %s (removed afterwards)\n",
              static_cast<double>(size) / (1 << 20), folder.c_str());
  std::printf("machine: %ld processors, %s, memory %s; load average at start %.2f %.2f %.2f\n\n",
              sysconf(_SC_NPROCESSORS_ONLN), FirstLineWith("/proc/cpuinfo", "model name").c_str(),
              FirstLineWith("/proc/meminfo", "MemTotal").c_str(), load[0], load[1], load[2]);
  std::printf("%-36s %-11s %-12s %9s %13s %9s %10s\n", "input", "code page", "method", "MB/s", "lines/s",
              "seconds", "index/tool");
}

void Method(const char* name, std::uint64_t bytes, std::uint64_t lines, double seconds, double ratio) {
  std::printf("%-36s %-11s %-12s %9.0f %13.0f %9.3f", "", "", name, MBps(bytes, seconds),
              static_cast<double>(lines) / seconds, seconds);
  if (ratio > 0) std::printf(" %10.2f", ratio);
  std::printf("\n");
}

// Index throughput beside the system's counters, on the same file in the
// same run: the file was just written, and every tool runs three times, the
// best counting.
void ThroughputRows(const InputFile& in, const char* label, const char* codePage, std::uint64_t entries) {
  SetCodePage(codePage);
  const IndexRun skip = TimeIndex(in.path, IndexMethod::skipLines, entries + 16, 3);
  const IndexRun read = TimeIndex(in.path, IndexMethod::readString, entries + 16, 1);
  const CounterRun wc = RunCounter({"wc", "-l", in.path}, 3);
  const CounterRun grep = RunCounter({"grep", "-c", "", in.path}, 3);
  std::printf("%-36s %-11s %-12s %9.0f %13.0f %9.3f\n", label, codePage, "SkipLines", MBps(in.bytes, skip.seconds),
              static_cast<double>(skip.entries) / skip.seconds, skip.seconds);
  Method("ReadString", in.bytes, read.entries, read.seconds, 0);
  Method("wc -l", in.bytes, wc.count, wc.seconds, wc.seconds / skip.seconds);
  Method("grep -c ''", in.bytes, grep.count, grep.seconds, grep.seconds / skip.seconds);
  if (skip.entries != read.entries || skip.finalPos != read.finalPos)
    std::printf("  THE INDEXES DIFFER: %llu entries ending at %llu, ReadString %llu ending at %llu\n",
                static_cast<unsigned long long>(skip.entries), static_cast<unsigned long long>(skip.finalPos),
                static_cast<unsigned long long>(read.entries), static_cast<unsigned long long>(read.finalPos));
  std::fflush(stdout);
}

void ViewerRows(const ScratchDir& dir, const InputFile& in) {
  SetCodePage("UTF-8");
  const std::uint64_t maxLines = in.lines + 1000;
  const ViewerFigures f = RunViewerSession(dir.path(), in.path, maxLines, false);
  std::printf("\nviewer on the %s file (%llu lines), \"MaxNumLines\"=%llu, headless window system on the real clock:\n",
              InputName(InputKind::typical), static_cast<unsigned long long>(in.lines),
              static_cast<unsigned long long>(maxLines));
  if (!f.ok) {
    std::printf("  failed: %s\n", f.error);
    return;
  }
  std::printf("  start to the first composed screen  %9.1f ms, %llu lines indexed in the first pass%s\n",
              f.firstScreenSeconds * 1e3, static_cast<unsigned long long>(f.firstPassLines),
              f.timerRunning ? " (out of time: ticks went on)" : " (complete, no timer)");
  if (f.timerRunning)
    std::printf("  ticks to the end of the file          %9.1f ms, %llu lines in the end\n", f.ticksSeconds * 1e3,
                static_cast<unsigned long long>(f.indexedLines));
  std::printf("  %-14s handling %8.3f ms, ComposePage %8.3f ms\n", "End", f.endSeconds * 1e3, f.composeEndSeconds * 1e3);
  std::printf("  %-14s handling %8.3f ms, ComposePage %8.3f ms\n", "PageUp", f.pageUpSeconds * 1e3,
              f.composePageUpSeconds * 1e3);
  std::printf("  %-14s handling %8.3f ms, ComposePage %8.3f ms\n", "thumb release", f.thumbSeconds * 1e3,
              f.composeThumbSeconds * 1e3);
  std::printf("  UpdateScrollBar %.1f ns a call (a tick makes one after each block of lines it indexes)\n",
              f.updateScrollBarSeconds * 1e9);
  const ViewerFigures t = RunViewerSession(dir.path(), in.path, maxLines, true);
  if (t.ok && t.timerRunning && t.tickWorkSeconds > 0)
    std::printf("  ticks, after a first pass cut to about 100 ms (%llu lines): %llu lines in %.0f ms of tick work"
                " (%.0f ms in all), %.0f lines/s, about %.0f MB/s\n",
                static_cast<unsigned long long>(t.firstPassLines), static_cast<unsigned long long>(t.tickLines),
                t.tickWorkSeconds * 1e3, t.ticksSeconds * 1e3, static_cast<double>(t.tickLines) / t.tickWorkSeconds,
                MBps(in.bytes, t.tickWorkSeconds) * static_cast<double>(t.tickLines) / static_cast<double>(in.lines));
  else
    std::printf("  ticks: not measured (%s)\n", t.ok ? "the first pass did not run out of time" : t.error);
  if (t.ok && t.timerRunning)
    std::printf("  that first pass took %.1f ms for the 2000 ms of its clock (100 ms real), the longest tick %.1f ms"
                " for its 100 ms\n",
                t.firstScreenSeconds * 1e3, t.longestTickSeconds * 1e3);
  const double indexMiB = static_cast<double>(f.indexedLines) * 8 / (1 << 20);
  const double peakMiB = static_cast<double>(f.peakResidentKiB) / 1024;
  std::printf("  peak resident memory %.1f MiB (now %.1f MiB); 8 bytes x %llu lines = %.1f MiB; beyond that %.1f MiB\n",
              peakMiB, static_cast<double>(f.residentKiB) / 1024, static_cast<unsigned long long>(f.indexedLines),
              indexMiB, peakMiB - indexMiB);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::uint64_t size = ParseSize(argc > 1 ? argv[1] : "1G");
    const char* tmp = std::getenv("TMPDIR");
    ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
    PrintMachine(dir.path(), size);
    struct Row {
      InputKind kind;
      const char* codePage;
    };
    const Row rows[] = {{InputKind::typical, "ISO-8859-1"}, {InputKind::typical, "UTF-8"},
                        {InputKind::utf16, "UTF-8"},        {InputKind::crlf, "ISO-8859-1"},
                        {InputKind::longLines, "ISO-8859-1"}, {InputKind::utf8Mixed, "UTF-8"}};
    InputFile in;
    InputFile typical;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const Row& row = rows[i];
      if (i == 0 || row.kind != rows[i - 1].kind) {
        if (!in.path.empty() && in.path != typical.path) std::remove(in.path.c_str());
        in = MakeInput(row.kind, dir.file(std::string("input-") + std::to_string(i) + ".txt"), size);
        if (row.kind == InputKind::typical) typical = in;
      }
      // A line of 100 000 characters takes 49 entries of at most 2046.
      const std::uint64_t entries = row.kind == InputKind::longLines ? in.lines * 49 : in.lines;
      ThroughputRows(in, InputName(row.kind), row.codePage, entries);
    }
    ViewerRows(dir, typical);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvela-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
