// orvela-bench [search] [size]: index throughput and memory beside wc -l and
// grep -c '', lookups in the index, the viewer's first screen, composition
// after a key, resident memory, and search beside grep, on inputs made for
// the run in a temporary folder; with "search" only the search rows. size is
// the bytes of each input, with an optional K, M or G suffix; 1G by default.
// A second argument keeps only the inputs whose names hold it (and leaves
// the search rows out). orvela-bench billion: the viewer on a file of
// 1 000 000 000 lines of one character, "MaxNumLines" as many. orvela-bench
// follow [SECONDS]: follow mode while a writer appends 50 MB/s (4 s).
// orvela-bench one [SIZE [RUNS [NAME]]]: the index on one thread beside
// wc -l, the median of RUNS (7) rounds; orvela-bench cold [SIZE [RUNS
// [NAME]]]: the same on files evicted from the page cache before every run,
// with the index on all threads and the whole program, beside cat (a fifth
// argument OFF for both as below); orvela-bench file PATH [CODE PAGE [RUNS
// [OFF]]]: the index of an existing file, with the speed-ups OFF names
// turned off (avx2, advice, blocks, avx512, mapped).
// orvela-bench input [SIZE [RUNS [NAME]]]: a log of SIZE (1G) compressed with gzip
// and zstd and piped through cat, viewed through the spool, beside zcat,
// zstdcat and cat piped to wc -l; RUNS runs each (5), the medians; NAME
// keeps only the cases whose label holds it (gz, zst, cat).
// orvela-bench threads [SIZE [RUNS [NAME]]]: the index with 1, 2, 4 and all
// threads beside wc -l; orvela-bench whole [SIZE [RUNS [SIZE2]]]: the
// executable from its start to the last line after End on a log of SIZE (and
// of SIZE2) and on 100 M short lines, with one thread and with all.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/external_counters.h"
#include "bench/first_screen.h"
#include "bench/follow_session.h"
#include "bench/index_timing.h"
#include "bench/input_session.h"
#include "bench/input_files.h"
#include "bench/parallel_timing.h"
#include "bench/search_timing.h"
#include "bench/single_thread.h"
#include "bench/viewer_session.h"
#include "platform/code_page.h"
#include "textfile/speed_ups.h"

using namespace orvela::bench;

namespace {

// Takes a number with an optional K, M or G of either case, in powers of 1024: 1.5K gives 1536. A
// word that is not a number leaves strtod at its first character, which is then refused as a
// suffix, or, if it happens to be k, m or g, ends with the value 0 and is refused below.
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
  // Written as a negation so that NaN, for which value > 0 is false, is refused along with zero
  // and negative numbers.
  if (!(value > 0)) throw std::runtime_error("size must be positive: " + text);
  return static_cast<std::uint64_t>(value * static_cast<double>(unit));
}

// The choice stays in force until the next call, so each group of rows sets its own before it
// times anything; a row added without a call would be measured under whatever the rows before it
// left.
void SetCodePage(const char* name) {
  auto cp = orvela::platform::CodePage::ForCharset(name);
  if (!cp) throw std::runtime_error(std::string("unknown character set ") + name);
  orvela::platform::SetSystemCodePage(*cp);
}

// Megabytes here are decimal while sizes are given in powers of 1024, so a 1G input read in 0.1 s
// shows as 10737 MB/s, not 10240.
double MBps(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

// Returns what follows the first colon of the first line that begins with key, trimmed: "MemTotal:
// 1000 kB" gives "1000 kB". A matching line without a colon is returned whole. A file that can't
// be opened and a key that isn't found both give "?", so the caller can print the result as it is.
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

// A size of 0 means that there is no single input size to print, as in follow mode, where the file
// grows, and in first-screen mode, which takes several sizes.
void PrintMachine(const std::string& folder, std::uint64_t size) {
  double load[3] = {0, 0, 0};
  // The zeros set above are what gets printed if the system can't supply the averages.
  getloadavg(load, 3);
  if (size)
    std::printf("Orvela benchmarks: each input %.0f MiB, made in %s (removed afterwards)\n",
                static_cast<double>(size) / (1 << 20), folder.c_str());
  else
    std::printf("Orvela benchmarks: the input made in %s (removed afterwards)\n", folder.c_str());
  // The strings behind both c_str() calls are temporaries that live until the end of this
  // statement, which is long enough for printf.
  std::printf("machine: %ld processors, %s, memory %s; load average at start %.2f %.2f %.2f\n\n",
              sysconf(_SC_NPROCESSORS_ONLN), FirstLineWith("/proc/cpuinfo", "model name").c_str(),
              FirstLineWith("/proc/meminfo", "MemTotal").c_str(), load[0], load[1], load[2]);
}

// Printed after the last row so that it can be set against the load in the heading: a large
// difference tells the reader that something else may have run beside the measurements.
void PrintLoadAtEnd() {
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\nload average at end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// The column widths are repeated in Method and in the two long formats of ThroughputRows; a change
// to one has to be made in all of them or the table loses its alignment.
void PrintTableHead() {
  std::printf("%-36s %-11s %-12s %9s %13s %9s %10s\n", "input", "code page", "method", "MB/s", "lines/s",
              "seconds", "index/tool");
}

// Prints a row that belongs to the input named further up, hence the two blank columns. A ratio of
// 0 leaves the last column out, for a method that isn't set against SkipLines.
void Method(const char* name, std::uint64_t bytes, std::uint64_t lines, double seconds, double ratio) {
  std::printf("%-36s %-11s %-12s %9.0f %13.0f %9.3f", "", "", name, MBps(bytes, seconds),
              static_cast<double>(lines) / seconds, seconds);
  if (ratio > 0) std::printf(" %10.2f", ratio);
  std::printf("\n");
}

// Index throughput beside the system's counters, on the same file in the
// same run: the file was just written, and every tool runs three times, the
// best counting.
double BytesPerEntry(const IndexRun& run) {
  // An index without entries gives 0 instead of a division by zero.
  return run.entries ? static_cast<double>(run.indexBytes) / static_cast<double>(run.entries) : 0;
}

// Measures one input under one code page and prints a group of rows, with the compact index first
// as the base of the ratios. The system's tools run on the same path right after the indexes, so
// that the file and the state of the machine are as alike as possible.
void ThroughputRows(const InputFile& in, const char* label, const char* codePage, bool readString) {
  SetCodePage(codePage);
  // An entry takes at least one byte of the file.
  const std::uint64_t capacity = std::min<std::uint64_t>(in.bytes + 16, 0x7FFFFFFF);
  const IndexPair both = TimeBothIndexes(in.path, capacity, 5);
  const IndexRun& skip = both.compact;
  const IndexRun& plain = both.plain;
  // When the loop is left out, the default IndexRun is only a placeholder; the row and the
  // comparison below both test readString before they use it.
  const IndexRun read = readString ? TimeIndex(in.path, IndexMethod::readString, capacity, 1) : IndexRun{};
  // The two tools can differ by one: wc -l counts line feeds, while grep -c '' also counts a last
  // line that has none. Their counts go into lines/s and are not compared with the entries of the
  // index.
  const CounterRun wc = RunCounter({"wc", "-l", in.path}, 3);
  const CounterRun grep = RunCounter({"grep", "-c", "", in.path}, 3);
  std::printf("%-36s %-11s %-12s %9.0f %13.0f %9.3f %10s  index %.3f bytes/entry (%.1f MiB, %llu entries)\n",
              label, codePage, "SkipLines", MBps(in.bytes, skip.seconds),
              static_cast<double>(skip.entries) / skip.seconds, skip.seconds, "", BytesPerEntry(skip),
              static_cast<double>(skip.indexBytes) / (1 << 20), static_cast<unsigned long long>(skip.entries));
  // The ratio is this method's seconds over those of the compact index, as in the tool rows below,
  // so a figure above 1 means slower than SkipLines: 0.30 s against 0.10 s prints 3.00.
  std::printf("%-36s %-11s %-12s %9.0f %13.0f %9.3f %10.2f  index %.3f bytes/entry\n", "", "", "8-byte index",
              MBps(in.bytes, plain.seconds), static_cast<double>(plain.entries) / plain.seconds, plain.seconds,
              plain.seconds / skip.seconds, BytesPerEntry(plain));
  if (readString) Method("ReadString", in.bytes, read.entries, read.seconds, 0);
  Method("wc -l", in.bytes, wc.count, wc.seconds, wc.seconds / skip.seconds);
  Method("grep -c ''", in.bytes, grep.count, grep.seconds, grep.seconds / skip.seconds);
  // The indexes count as equal when they have the same number of entries and end at the same
  // position; the entries themselves are not compared one by one here.
  if (skip.entries != plain.entries || skip.finalPos != plain.finalPos ||
      (readString && (skip.entries != read.entries || skip.finalPos != read.finalPos)))
    std::printf("  THE INDEXES DIFFER: %llu entries ending at %llu, ReadString %llu ending at %llu\n",
                static_cast<unsigned long long>(skip.entries), static_cast<unsigned long long>(skip.finalPos),
                static_cast<unsigned long long>(read.entries), static_cast<unsigned long long>(read.finalPos));
  // A redirected stdout is fully buffered, so without this the finished rows would stay out of
  // sight until much later in a long run.
  std::fflush(stdout);
}

// What each speed-up of SkipLines buys: the compact index built with all of
// them, then with one turned off, then with none; the best of five runs each.
void SpeedUpRows(const InputFile& in, const char* label, const char* codePage) {
  SetCodePage(codePage);
  // The file's bytes bound the number of entries, and the result is held to the largest signed
  // 32-bit number: a 1G input gives 1 073 741 840, a 4G input 2 147 483 647.
  const std::uint64_t capacity = std::min<std::uint64_t>(in.bytes + 16, 0x7FFFFFFF);
  struct Config {
    const char* name;
    orvela::textfile::SpeedUps on;
  };
  // The flags are positional: AVX2, advice, whole blocks, AVX-512, mapping. If the fields of
  // SpeedUps change places, these rows must follow, or a row would turn off something other than
  // its name says. The row with all on has to stay first, because the others are measured against
  // it.
  const Config configs[] = {{"all on", {true, true, true, true, true}},
                            {"AVX-512 off", {true, true, true, false, true}},
                            {"AVX2 off", {false, true, true, true, true}},
                            {"advice off", {true, false, true, true, true}},
                            {"whole blocks off", {true, true, false, true, true}},
                            {"mapping off", {true, true, true, true, false}},
                            {"all off", {false, false, false, false, false}}};
  std::printf("\n%s, %s (%llu lines):\n", label, codePage, static_cast<unsigned long long>(in.lines));
  std::printf("  %-18s %9s %9s %12s\n", "SkipLines", "MB/s", "seconds", "vs all on");
  IndexRun first;
  for (const Config& c : configs) {
    // The switches are shared state that the index reads while it is built, so they are set before
    // the run is timed.
    orvela::textfile::SetSpeedUps(c.on);
    const IndexRun run = TimeIndex(in.path, IndexMethod::compact, capacity, 5);
    // c is a reference into the array, so its address equals configs on the first pass alone. That
    // run becomes the base: 0.15 s against its 0.10 s prints 1.50x, and a different count or end
    // position is flagged on the row.
    if (&c == configs) first = run;
    std::printf("  %-18s %9.0f %9.3f %11.2fx%s\n", c.name, MBps(in.bytes, run.seconds), run.seconds,
                run.seconds / first.seconds,
                run.entries != first.entries || run.finalPos != first.finalPos ? "  THE INDEXES DIFFER" : "");
    std::fflush(stdout);
  }
  // Puts the default switches back; otherwise the last configuration, with everything off, would
  // stay in force for whatever is timed next.
  orvela::textfile::SetSpeedUps({});
}

// Times the index in both directions, from an entry to its byte position and from a byte position
// back to the entry, with a plain array as the yardstick for the first.
void LookupRows(const InputFile& in, const char* label) {
  SetCodePage("ISO-8859-1");
  const LookupFigures f = TimeLookups(in.path, std::min<std::uint64_t>(in.bytes + 16, 0x7FFFFFFF));
  // The number of lookups is literal text in this heading, so it has to be changed together with
  // the count that TimeLookups uses.
  std::printf("\nlookups in the index of the %s file (%llu entries), 10 000 000 random entries:\n", label,
              static_cast<unsigned long long>(f.entries));
  std::printf("  position of an entry %6.1f ns (a plain array of 8-byte positions %.1f ns)\n", f.positionNs,
              f.plainPositionNs);
  std::printf("  entry of a byte position (lower bound) %6.1f ns\n", f.lowerBoundNs);
  std::fflush(stdout);
}

// Splits the peak into the index and the rest. With a peak of 51 200 KiB and an index of 10 485
// 760 bytes it prints 50.0 MiB, 10.0 MiB and 40.0 MiB beyond the index.
void PrintMemory(const ViewerFigures& f) {
  const double indexMiB = static_cast<double>(f.indexBytes) / (1 << 20);
  const double peakMiB = static_cast<double>(f.peakResidentKiB) / 1024;
  std::printf("  peak resident memory %.1f MiB (now %.1f MiB); the index %.1f MiB for %llu lines, %.3f bytes a line;"
              " beyond it %.1f MiB\n",
              peakMiB, static_cast<double>(f.residentKiB) / 1024, indexMiB,
              static_cast<unsigned long long>(f.indexedLines),
              f.indexedLines ? static_cast<double>(f.indexBytes) / static_cast<double>(f.indexedLines) : 0.0,
              peakMiB - indexMiB);
}

// The first screen alone, with the status line and numbers off and on in
// turn, five sessions each, so that the two are timed under the same load.
void FirstScreens(const ScratchDir& dir, const InputFile& in, std::uint64_t maxLines) {
  // An odd number, so that the median is a measured value: the third of five after sorting.
  constexpr int kSessions = 5;
  std::vector<double> off, on, end, paintOff, paintOn, textOff, textOn;
  for (int i = 0; i < kSessions; ++i) {
    // Alternating inside each round spreads a slow spell of the machine over both settings; two
    // separate loops could put it all on one of them.
    for (const bool numbers : {false, true}) {
      const ViewerFigures s = RunViewerSession(dir.path(), in.path, maxLines, false, false, numbers, true);
      // One failed session drops the whole line. This also means that the vectors are full when
      // the medians and ranges below are taken, which neither lambda could do on an empty one.
      if (!s.ok) {
        std::printf("  first screens: failed: %s\n", s.error);
        return;
      }
      (numbers ? on : off).push_back(s.firstScreenSeconds * 1e3);
      (numbers ? paintOn : paintOff).push_back(s.firstPaintSeconds * 1e3);
      (numbers ? textOn : textOff).push_back(s.firstTextSeconds * 1e3);
      // The figure for End comes from the sessions with the numbers on and has no counterpart
      // without them.
      if (numbers) end.push_back(s.endAtFirstScreenSeconds * 1e3);
    }
  }
  // Takes its vector by value because it sorts it, which leaves the caller's order alone.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // Adding 0.5 before the cut to int rounds to whole milliseconds: 12.4 and 15.7 give "12-16".
  const auto range = [](const std::vector<double>& v) {
    return std::to_string(static_cast<int>(*std::min_element(v.begin(), v.end()) + 0.5)) + "-" +
           std::to_string(static_cast<int>(*std::max_element(v.begin(), v.end()) + 0.5));
  };
  std::printf("  first screen, %d sessions each in turn, without the status line and numbers / with them:"
              " text first painted median %.1f ms (%s) / %.1f ms (%s), the page painted (the last paint of the"
              " first handling) %.1f ms (%s) / %.1f ms (%s), that handling done %.1f ms (%s) / %.1f ms (%s);"
              " End at once after it, before the lines are counted, median %.1f ms (%s)\n",
              kSessions, median(textOff), range(textOff).c_str(), median(textOn), range(textOn).c_str(),
              median(paintOff), range(paintOff).c_str(), median(paintOn), range(paintOn).c_str(), median(off),
              range(off).c_str(), median(on), range(on).c_str(), median(end), range(end).c_str());
  std::fflush(stdout);
}

// Runs several separate sessions on the same file: a plain one for the main figures, one with the
// status line and numbers, the repeated first screens, and one whose first pass is cut short so
// that the ticks have work to time. With untilFull set, it stops after the first. The callers
// choose maxLines at or above the lines of the file, so that the limit doesn't cut the index
// short.
void ViewerRows(const ScratchDir& dir, const InputFile& in, const char* label, std::uint64_t maxLines,
                bool untilFull) {
  SetCodePage("UTF-8");
  const ViewerFigures f = RunViewerSession(dir.path(), in.path, maxLines, false, untilFull);
  std::printf("\nviewer on the %s file (%llu lines), \"MaxNumLines\"=%llu, headless window system on the real clock:\n",
              label, static_cast<unsigned long long>(in.lines), static_cast<unsigned long long>(maxLines));
  // Without the plain session there is nothing to compare with, so the remaining sessions are not
  // started. Failures of the later ones are printed and the rest goes on.
  if (!f.ok) {
    std::printf("  failed: %s\n", f.error);
    return;
  }
  std::printf("  start to the first composed screen  %9.1f ms, %llu lines indexed in the first pass%s\n",
              f.firstScreenSeconds * 1e3, static_cast<unsigned long long>(f.firstPassLines),
              f.timerRunning ? " (out of time: ticks went on)" : " (complete, no timer)");
  // A timer still running after the first screen means that the first pass ran out of time, and
  // the ticks then indexed the rest. Without it the first pass reached the end and there is
  // nothing to print here.
  if (f.timerRunning)
    std::printf("  ticks to the end of the file          %9.1f ms, %llu lines in the end\n", f.ticksSeconds * 1e3,
                static_cast<unsigned long long>(f.indexedLines));
  std::printf("  %-14s handling %8.3f ms, ComposePage %8.3f ms; the last row then reads \"%s\"\n", "End",
              f.endSeconds * 1e3, f.composeEndSeconds * 1e3, f.lastRowAfterEnd);
  std::printf("  %-14s handling %8.3f ms, ComposePage %8.3f ms\n", "PageUp", f.pageUpSeconds * 1e3,
              f.composePageUpSeconds * 1e3);
  std::printf("  %-14s handling %8.3f ms, ComposePage %8.3f ms\n", "thumb release", f.thumbSeconds * 1e3,
              f.composeThumbSeconds * 1e3);
  std::printf("  UpdateScrollBar %.1f ns a call (a tick makes one after each block of lines it indexes)\n",
              f.updateScrollBarSeconds * 1e9);
  PrintMemory(f);
  // The run on the billion lines ends here; the sessions below would each have to index the file
  // again.
  if (untilFull) return;
  const ViewerFigures n = RunViewerSession(dir.path(), in.path, maxLines, false, false, true);
  if (n.ok) {
    // The numbering table is set against the index and against a plain array of 8 bytes a line: 80
    // 000 bytes for 1 000 000 lines is 1.000 % of such an array. Both divisions are guarded for an
    // empty index.
    std::printf("  with [View] StatusLine=1 LineNumbers=1: start to the first screen %.1f ms; End %.3f ms,"
                " PageUp %.3f ms, thumb release %.3f ms; Enter of :N (the middle line) %.3f ms, of :50%% %.3f ms;"
                " the numbering table %.1f KiB, %.3f %% of the index, %.3f %% of 8 bytes a line\n",
                n.firstScreenSeconds * 1e3, n.endSeconds * 1e3, n.pageUpSeconds * 1e3, n.thumbSeconds * 1e3,
                n.goToMiddleSeconds * 1e3, n.goToHalfSeconds * 1e3, static_cast<double>(n.numberingBytes) / 1024,
                n.indexBytes ? 100.0 * static_cast<double>(n.numberingBytes) / static_cast<double>(n.indexBytes) : 0.0,
                n.indexedLines ? 100.0 * static_cast<double>(n.numberingBytes) / (8.0 * static_cast<double>(n.indexedLines))
                               : 0.0);
    std::printf("  with the status line and numbers, the lines found counted %.1f ms after the first screen"
                " (after the ticks, if any; slices of at most %.1f ms); the status line at first \"%s\", then \"%s\"\n",
                n.countedSeconds * 1e3, n.longestCountSliceSeconds * 1e3, n.firstStatus, n.countedStatus);
  } else {
    std::printf("  with the status line and numbers: failed: %s\n", n.error);
  }
  FirstScreens(dir, in, maxLines);
  // The fourth argument asks for the short first pass. On a small input even that may reach the
  // end, so the branch below tests for a running timer before it divides by the time of the ticks.
  const ViewerFigures t = RunViewerSession(dir.path(), in.path, maxLines, true);
  // The MB/s is an estimate, because the ticks report lines and not bytes: the rate for the whole
  // file is scaled by their share of the lines. With 1000 MB, 900 of 1000 lines and 0.5 s of work,
  // that is 2000 times 0.9, or 1800 MB/s. It holds as far as the lines are of similar length
  // throughout the file.
  if (t.ok && t.timerRunning && t.tickWorkSeconds > 0)
    std::printf("  ticks, after a first pass cut to about 100 ms (%llu lines): %llu lines in %.0f ms of tick work"
                " (%.0f ms in all), %.0f lines/s, about %.0f MB/s\n",
                static_cast<unsigned long long>(t.firstPassLines), static_cast<unsigned long long>(t.tickLines),
                t.tickWorkSeconds * 1e3, t.ticksSeconds * 1e3, static_cast<double>(t.tickLines) / t.tickWorkSeconds,
                MBps(in.bytes, t.tickWorkSeconds) * static_cast<double>(t.tickLines) / static_cast<double>(in.lines));
  else
    std::printf("  ticks: not measured (%s)\n", t.ok ? "the first pass did not run out of time" : t.error);
  // The session's clock covers 2000 ms in 100 ms of real time, so the figures printed here are
  // real milliseconds to be read against the 100, not the 2000.
  if (t.ok && t.timerRunning)
    std::printf("  that first pass took %.1f ms for the 2000 ms of its clock (100 ms real), the longest tick %.1f ms"
                " for its 100 ms\n",
                t.firstScreenSeconds * 1e3, t.longestTickSeconds * 1e3);
  std::fflush(stdout);
}

// Lets the session write and follow at the same time, then prints three things: how fast the
// writer really was, how far the screen lagged behind it, and whether the index came out right.
void FollowRows(const ScratchDir& dir, double seconds) {
  constexpr double kRate = 50e6;
  SetCodePage("UTF-8");
  const FollowFigures f = RunFollowSession(dir.path(), kRate, seconds);
  std::printf("follow mode ([View] Follow=1 StatusLine=1 LineNumbers=1, ticks every 200 ms on the real clock)"
              " while a writer appends lines of 20-120 characters at %.0f MB/s:\n", kRate / 1e6);
  if (!f.ok) {
    std::printf("  failed: %s\n", f.error);
    return;
  }
  // The rate reached is printed beside the one asked for in the heading, since the lag means
  // little if the writer fell behind.
  std::printf("  written: %llu lines, %.1f MB in %.2f s (%.1f MB/s)\n",
              static_cast<unsigned long long>(f.linesWritten), static_cast<double>(f.bytesWritten) / 1e6,
              f.writeSeconds, MBps(f.bytesWritten, f.writeSeconds));
  std::printf("  write to the last row on screen: median %.1f ms, 99th percentile %.1f ms, max %.1f ms"
              " (written %.0f ms after the writer began; %llu of the lines reached by the last row)\n",
              f.medianLagSeconds * 1e3, f.p99LagSeconds * 1e3, f.maxLagSeconds * 1e3,
              f.maxLagWrittenSeconds * 1e3, static_cast<unsigned long long>(f.linesShown));
  std::printf("  %llu ticks found new lines, the longest took %.1f ms to handle; the last row moved at most %.1f ms"
              " apart\n",
              static_cast<unsigned long long>(f.ticksWithNewLines), f.longestTickSeconds * 1e3,
              f.longestGapSeconds * 1e3);
  // A negative catchUpSeconds says that the index had not caught up in time. The string built for
  // the other case is a temporary that lasts until printf returns. The 2 s in the text is literal
  // and has to agree with the wait in RunFollowSession.
  std::printf("  lines in the file %llu; indexed when the writer stopped %llu, at the end %llu; all indexed %s;"
              " %s\n",
              static_cast<unsigned long long>(f.linesInFile),
              static_cast<unsigned long long>(f.indexedWhenWriterStopped),
              static_cast<unsigned long long>(f.indexedAtEnd),
              f.catchUpSeconds >= 0 ? (std::to_string(static_cast<int>(f.catchUpSeconds * 1e3)) +
                                       " ms after the writer stopped").c_str()
                                    : "NOT within 2 s of the writer's end",
              f.stillFollowing ? "still following" : "FOLLOW MODE WAS LEFT");
  // Only the first bad entry is described, in one of two ways: it doesn't lie after the entry
  // before it, or it isn't preceded by a line feed.
  if (f.entriesAmiss)
    std::printf("  %llu INDEX ENTRIES ARE NOT THE START OF A LINE (or repeat one), the first entry %llu at byte %llu"
                " %s\n",
                static_cast<unsigned long long>(f.entriesAmiss), static_cast<unsigned long long>(f.firstEntryAmiss),
                static_cast<unsigned long long>(f.firstAmissPos),
                f.firstAmissRepeats ? "is not after the entry before it" : "does not follow a line feed");
  else
    std::printf("  every index entry is the start of a line, each once, in order\n");
  std::fflush(stdout);
}

// Sorts its own copy. For an even count it takes the upper of the two middle values, so 1, 2, 3, 4
// gives 3; an empty vector gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Makes a string one word for the shell. Inside single quotes the shell leaves everything but the
// quote itself alone, so each quote closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'. Without this, a temporary folder with a space in its name would break
// the commands below.
std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The log, gzip'd and zstd'd at the tools' own default levels, as a rotated
// log is; and the same text through standard input from cat. Each run of the
// viewer is followed by a run of the tool beside it, so that both see the
// same load.
void InputRows(const ScratchDir& dir, std::uint64_t size, int runs, const std::string& only) {
  // Needs runs of at least 1, because the ranges read the smallest and largest element of vectors
  // that are filled once a run; main sees to that.
  SetCodePage("UTF-8");
  const InputFile in = MakeInput(InputKind::typical, dir.file("log.txt"), size);
  struct Case {
    const char* label;
    std::string viewed;  // the file the viewer is given (through cat for standard input)
    std::string tool;    // the pipeline beside it
    const char* make;    // how the file is made from log.txt, or null
  };
  const std::string gz = dir.file("log.txt.gz"), zst = dir.file("log.txt.zst");
  // The filter matches against the labels, so "gz", "zst" and "cat" each pick one case and an
  // empty string picks all three. The third views log.txt itself and has no command to make it.
  Case cases[] = {
      {"orvela log.txt.gz", gz, "zcat " + ShellQuoted(gz) + " | wc -l", "gzip -c"},
      {"orvela log.txt.zst", zst, "zstdcat " + ShellQuoted(zst) + " | wc -l", "zstd -q -c"},
      {"cat log.txt | orvela -", in.path, "cat " + ShellQuoted(in.path) + " | wc -l", nullptr},
  };
  std::printf("a log of %llu lines, %.0f MiB (lines of 20 to 120 characters of words); %d runs each, medians"
              " (min-max)\n",
              static_cast<unsigned long long>(in.lines), static_cast<double>(in.bytes) / (1 << 20), runs);
  // The compressed files are made in a loop of their own, before the first measurement, so that no
  // compressor runs between timed sessions. A case that the filter leaves out costs no
  // compression.
  for (Case& c : cases) {
    if (std::string(c.label).find(only) == std::string::npos) continue;
    if (c.make) {
      const std::string command = std::string(c.make) + " " + ShellQuoted(in.path) + " > " + ShellQuoted(c.viewed);
      // The exception ends the whole mode, since a case can't be measured without its file.
      if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }
  }
  for (const Case& c : cases) {
    // Has to be the same test as in the loop above, or a case would be viewed whose file was not
    // made.
    if (std::string(c.label).find(only) == std::string::npos) continue;
    const bool fromCat = c.make == nullptr;
    std::vector<double> first, pass, whole, tool, busy, ended;
    // Times are collected from every run, while counts, the stop reason and the first row are
    // printed from the last run alone.
    InputSessionFigures last;
    std::uint64_t toolCount = 0;
    for (int i = 0; i < runs; ++i) {
      const InputSessionFigures f = RunInputSession(dir.path(), c.viewed, in.lines + 1000, fromCat);
      // A failed session ends the function, so the cases after it are not run either.
      if (!f.ok) {
        std::printf("%s: failed: %s\n", c.label, f.error);
        return;
      }
      // A wrong line count is reported at once, but the run still goes into the medians.
      if (f.indexedLines != in.lines) std::printf("  %s: %llu LINES INDEXED, NOT %llu\n", c.label,
                                                  static_cast<unsigned long long>(f.indexedLines),
                                                  static_cast<unsigned long long>(in.lines));
      first.push_back(f.firstScreenSeconds);
      pass.push_back(f.firstPassSeconds);
      whole.push_back(f.wholeIndexSeconds);
      busy.push_back(f.longestBusySeconds);
      ended.push_back(f.inputEndedSeconds);
      last = f;
      const CounterRun t = RunCounterOnce({"sh", "-c", c.tool});
      if (!t.ok) throw std::runtime_error("failed: " + c.tool);
      tool.push_back(t.seconds);
      toolCount = t.count;
    }
    // Scale turns seconds into the unit of the row, 1e3 for milliseconds and 1 for seconds; three
    // significant digits are kept, so 0.01234 with 1e3 shows as 12.3.
    auto range = [](const std::vector<double>& v, double scale) {
      char text[64];
      std::snprintf(text, sizeof text, "%.3g-%.3g", *std::min_element(v.begin(), v.end()) * scale,
                    *std::max_element(v.begin(), v.end()) * scale);
      return std::string(text);
    };
    std::printf("\n%s (%.1f MB viewed; spooled %.1f MB, stopped: %s):\n", c.label,
                static_cast<double>(std::filesystem::file_size(c.viewed)) / 1e6,
                static_cast<double>(last.spooledBytes) / 1e6, last.stop);
    std::printf("  first screen      %8.1f ms (%s), the first paint of text\n", Median(first) * 1e3,
                range(first, 1e3).c_str());
    std::printf("  first pass        %8.1f ms (%s), %llu lines, the first row \"%.30s\"\n", Median(pass) * 1e3,
                range(pass, 1e3).c_str(), static_cast<unsigned long long>(last.firstPassLines), last.firstRow);
    std::printf("  whole index       %8.3f s (%s), %llu lines\n", Median(whole), range(whole, 1).c_str(),
                static_cast<unsigned long long>(last.indexedLines));
    std::printf("  input ended after %8.3f s (%s), as the ticks saw it\n", Median(ended), range(ended, 1).c_str());
    // Keeps the first word of the pipeline and drops the long quoted path: "zcat
    // '/tmp/x/log.txt.gz' | wc -l" is shown as "zcat | wc -l".
    std::printf("  %-17s %8.3f s (%s), %llu lines\n", c.tool.substr(0, c.tool.find(' ')).append(" | wc -l").c_str(),
                Median(tool), range(tool, 1).c_str(), static_cast<unsigned long long>(toolCount));
    // Above 1 the viewer took longer than the tool: 0.6 s against 0.4 s prints 1.50.
    std::printf("  ratio             %8.2f (median over median)\n", Median(whole) / Median(tool));
    std::printf("  longest stretch between two looks at input after the first screen %.1f ms (median of the runs)\n",
                Median(busy) * 1e3);
    std::fflush(stdout);
  }
}

// The executable built beside this benchmark.
std::string ProgramBesideBench() {
  // Follows the link of the running process, so the result depends neither on the current folder
  // nor on how the benchmark was called. It doesn't check that the program is there; a link that
  // can't be read throws, and main reports it.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvela").string();
}

}  // namespace

// The limit equals the number of lines, so the index may become exactly full, and the last
// argument keeps ViewerRows to its first session.
void BillionLines(const ScratchDir& dir) {
  constexpr std::uint64_t kLines = 1'000'000'000;
  const InputFile in = MakeLinesOfOne(dir.file("billion.txt"), kLines);
  ViewerRows(dir, in, "one-character lines, the last \"z\",", kLines, true);
}

// Compares the first argument with each mode in turn, and each mode returns by itself. Whatever
// matches none is taken as the size of the full table, so a misspelt mode ends in ParseSize with
// an error about the size and exit code 1.
int main(int argc, char** argv) {
  try {
    // "search" first runs the search rows alone.
    const bool searchOnly = argc > 1 && std::string(argv[1]) == "search";
    // Shifts the arguments by one so that the size is argv[1] with and without the word.
    if (searchOnly) --argc, ++argv;
    // An unset and an empty TMPDIR are treated alike: each mode that makes files then falls back
    // to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    // "speedups [SIZE]": the index with each speed-up of SkipLines turned off.
    if (argc > 1 && std::string(argv[1]) == "speedups") {
      const std::uint64_t size = ParseSize(argc > 2 ? argv[2] : "1G");
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), size);
      const InputKind kinds[] = {InputKind::typical, InputKind::shortLines, InputKind::utf16};
      for (InputKind kind : kinds) {
        // The three kinds use the same file name one after another, and each file is removed
        // before the next is made, so the disk has to hold one input at a time.
        const InputFile in = MakeInput(kind, dir.file("speedups.txt"), size);
        SpeedUpRows(in, InputName(kind), kind == InputKind::utf16 ? "UTF-8" : "ISO-8859-1");
        std::remove(in.path.c_str());
      }
      return 0;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "one" || mode == "cold") {
      const std::uint64_t size = ParseSize(argc > 2 ? argv[2] : "1G");
      // atoi gives 0 for text that isn't a number, which max turns into a single run; the default
      // of 7 applies only when the argument is absent.
      const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
      const std::string only = argc > 4 ? argv[4] : "";
      // A fifth argument names speed-ups to turn off, as for "file".
      if (argc > 5) orvela::textfile::SetSpeedUps(SpeedUpsWithout(argv[5]));
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), size);
      if (mode == "one")
        SingleThreadRows(dir, size, runs, only);
      else
        ColdRows(dir, ProgramBesideBench(), size, runs, only);
      PrintLoadAtEnd();
      return 0;
    }
    if (mode == "threads") {
      const std::uint64_t size = ParseSize(argc > 2 ? argv[2] : "1G");
      const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), size);
      ThreadRows(dir, size, runs, argc > 4 ? argv[4] : "");
      PrintLoadAtEnd();
      return 0;
    }
    if (mode == "whole") {
      const std::uint64_t size = ParseSize(argc > 2 ? argv[2] : "1G");
      const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
      // Stays 0 when no second size is given.
      const std::uint64_t eight = argc > 4 ? ParseSize(argv[4]) : 0;
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), size);
      WholeProgramRows(dir, ProgramBesideBench(), size, eight, runs);
      PrintLoadAtEnd();
      return 0;
    }
    // Works on a file that already exists, so it makes no temporary folder and prints no heading.
    // Without a path the test fails, and "file" ends up being refused as a size.
    if (mode == "file" && argc > 2) {
      IndexFileRows(argv[2], argc > 3 ? argv[3] : "ISO-8859-1", argc > 4 ? std::max(1, std::atoi(argv[4])) : 7,
                    argc > 5 ? argv[5] : "");
      return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "follow") {
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), 0);  // the one file grows as the writer appends
      FollowRows(dir, argc > 2 ? std::strtod(argv[2], nullptr) : 4.0);
      PrintLoadAtEnd();
      return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "input") {
      const std::uint64_t size = ParseSize(argc > 2 ? argv[2] : "1G");
      const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), size);
      // Unlike the modes above, a count of 0, a negative one or a word gives the default of 5 runs
      // here, not 1.
      InputRows(dir, size, runs > 0 ? runs : 5, argc > 4 ? argv[4] : "");
      PrintLoadAtEnd();
      return 0;
    }
    // "first-screen [SIZE...]": start to the first painted screen (1G and 8G).
    if (argc > 1 && std::string(argv[1]) == "first-screen") {
      // The sizes are parsed before the folder is made, so a bad one stops the run before anything
      // is written.
      std::vector<std::uint64_t> sizes;
      for (int i = 2; i < argc; ++i) sizes.push_back(ParseSize(argv[i]));
      if (sizes.empty()) sizes = {ParseSize("1G"), ParseSize("8G")};
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      PrintMachine(dir.path(), 0);
      FirstScreenRows(dir, sizes, 7);
      PrintLoadAtEnd();
      return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "billion") {
      ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
      // Each line is one character and a line feed, so 1 000 000 000 lines take 2 000 000 000
      // bytes, shown as 1907 MiB.
      PrintMachine(dir.path(), 2'000'000'000);
      BillionLines(dir);
      PrintLoadAtEnd();
      return 0;
    }
    const std::uint64_t size = ParseSize(argc > 1 ? argv[1] : "1G");
    ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
    PrintMachine(dir.path(), size);
    if (searchOnly) {
      SearchRows(dir, size);
      return 0;
    }
    PrintTableHead();
    const auto& rows = kTableRows;
    // in is the input of the current rows; the other two keep the files that the lookup and viewer
    // rows need after the table. Their paths stay empty if the filter drops them.
    InputFile in;
    InputFile typical;
    InputFile shortLines;
    // With a second argument, only the inputs whose names hold it.
    const std::string only = argc > 2 ? argv[2] : "";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const TableRow& row = rows[i];
      if (std::string(InputName(row.kind)).find(only) == std::string::npos) continue;
      // Rows of one kind that stand next to each other in the table share a file. The test for an
      // empty path has to come first: it is true for the first row that passes the filter, and so
      // keeps rows[i - 1] from being read at i = 0. The filter goes by the kind's name, so it
      // keeps or drops neighbours of one kind together.
      if (in.path.empty() || row.kind != rows[i - 1].kind) {
        // Frees the disk before the next input is written, except for the two files that are still
        // needed. The row number in each new name keeps those two from being overwritten.
        if (!in.path.empty() && in.path != typical.path && in.path != shortLines.path) std::remove(in.path.c_str());
        in = MakeInput(row.kind, dir.file(std::string("input-") + std::to_string(i) + ".txt"), size);
        if (row.kind == InputKind::typical) typical = in;
        if (row.kind == InputKind::shortLines) shortLines = in;
      }
      // The ReadString loop takes minutes on the inputs of many short lines.
      const bool readString = row.kind != InputKind::shortLines && row.kind != InputKind::oneCharacter;
      ThroughputRows(in, InputName(row.kind), row.codePage, readString);
    }
    // This and the viewer rows below depend on files made in the loop above, so they are left out
    // when the filter dropped the input.
    if (!shortLines.path.empty()) LookupRows(shortLines, InputName(InputKind::shortLines));
    if (!typical.path.empty())
      ViewerRows(dir, typical, InputName(InputKind::typical), typical.lines + 1000, false);
    if (!shortLines.path.empty())
      ViewerRows(dir, shortLines, InputName(InputKind::shortLines), shortLines.lines + 1000, false);
    // The search rows make no use of the filter, so they run only when none was given.
    if (only.empty()) SearchRows(dir, size);
    PrintLoadAtEnd();
  } catch (const std::exception& e) {
    // Errors go to stderr, apart from the table on stdout. The ScratchDir of the mode that failed
    // has already been destroyed by the unwinding when this line runs.
    std::fprintf(stderr, "orvela-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
