/*
 * Times the building of a line index against wc -l and cat, either with the file in the page cache
 * or with it evicted before every run. The tools take turns within a round and each appends its
 * time to its own Series, so equal positions in two Series belong to the same round; the per-round
 * ratios depend on that. ForKinds makes the inputs, hands them to a warm or cold measurement and
 * removes them again. The code page and the speed-ups are settings outside these functions and
 * must be in place before an index is timed.
 */
#include "bench/single_thread.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench/external_counters.h"
#include "bench/index_timing.h"
#include "bench/parallel_timing.h"
#include "platform/code_page.h"
#include "textfile/speed_ups.h"
#include "viewer/parallel_index.h"

namespace orvela::bench {

namespace {

// The setting outlasts the call, so each measurement sets its own code page first rather than
// relying on the one before it.
void UseCodePage(const char* name) {
  auto cp = platform::CodePage::ForCharset(name);
  if (!cp) throw std::runtime_error(std::string("unknown character set ") + name);
  platform::SetSystemCodePage(*cp);
}

// Takes a copy on purpose: sorting the caller's vector would break the pairing of rounds between
// two Series. An even count gives the mean of the middle two, so 0.2, 0.5, 0.3 and 0.4 give 0.35;
// an empty one gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Decimal gigabytes, not gigabits: 5,000,000,000 bytes in 2 s give 2.5. A time of zero gives 0
// instead of a division by zero.
double Gbps(std::uint64_t bytes, double seconds) { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e9 : 0; }

// An upper bound for the entries as long as each covers at least one byte, plus 16 spare, so the
// lines need not be counted first. A file of 100,000,000 bytes gets 100,000,016; from about 2 GiB
// on the cap of 2,147,483,647 applies.
std::uint64_t CapacityFor(const InputFile& in) { return std::min<std::uint64_t>(in.bytes + 16, 0x7FFFFFFF); }

// Writes the file's dirty pages out and drops its pages from the page cache;
// gives the share of its pages still resident afterwards.
double Evict(const std::string& path) {
  // The fsync has to precede the advice, because POSIX_FADV_DONTNEED does not drop dirty pages.
  // The advice is not a guarantee either, which is why the result is measured below.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  ::fsync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  double resident = 0;
  // mmap refuses a length of zero, so an empty file skips the check and counts as having nothing
  // resident.
  if (size > 0) {
    // Mapping the file does not read it, and the mapped bytes are never touched, so the check
    // itself brings no pages back into the cache.
    void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const long page = ::sysconf(_SC_PAGESIZE);
      // Rounded up, as mincore fills one byte for each started page: 10,000 bytes with pages of
      // 4096 need 3.
      const std::size_t pages = (static_cast<std::size_t>(size) + page - 1) / page;
      std::vector<unsigned char> in(pages);
      if (::mincore(map, static_cast<std::size_t>(size), in.data()) == 0) {
        std::size_t n = 0;
        // Only the lowest bit of each byte tells whether the page is resident; the other bits are
        // reserved.
        for (unsigned char c : in) n += c & 1;
        resident = static_cast<double>(n) / static_cast<double>(pages);
      }
      ::munmap(map, static_cast<std::size_t>(size));
    }
  }
  ::close(fd);
  return resident;
}

// The times of one tool in the order its rounds ran. Nothing here reorders them, and an empty
// series gives 0 for all three figures.
struct Series {
  std::vector<double> seconds;
  double median() const { return Median(seconds); }
  double min() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
  double max() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }
};

// ratio and note are printed together or not at all; a ratio of 0 marks the row that the others
// are compared with.
void PrintSeries(const char* name, const Series& s, std::uint64_t bytes, double ratio, const char* note) {
  std::printf("  %-14s median %7.3f s  %6.2f GB/s   (min %.3f, max %.3f)", name, s.median(),
              Gbps(bytes, s.median()), s.min(), s.max());
  if (ratio > 0) std::printf("  %s %.2f", note, ratio);
  std::printf("\n");
}

// The worst of the runs' own ratios tool / index.
double WorstRatio(const Series& tool, const Series& index) {
  // The smallest ratio is the worst for the index, as above 1 means the index was faster. Tool
  // times of 0.30 and 0.20 against index times of 0.10 and 0.10 give 3 and 2, hence 2. The first
  // ratio is taken unconditionally because worst starts at 0.
  double worst = 0;
  for (std::size_t i = 0; i < tool.seconds.size() && i < index.seconds.size(); ++i) {
    const double r = tool.seconds[i] / index.seconds[i];
    if (i == 0 || r < worst) worst = r;
  }
  return worst;
}

// Each round's own ratio tool / index, in the order they ran.
void PrintRounds(const char* note, const Series& tool, const Series& index) {
  std::printf("  %-14s %s", "", note);
  for (std::size_t i = 0; i < tool.seconds.size() && i < index.seconds.size(); ++i)
    std::printf(" %.2f", tool.seconds[i] / index.seconds[i]);
  std::printf("\n");
}

void OneKindWarm(const InputFile& in, const char* label, const char* codePage, int runs) {
  UseCodePage(codePage);
  // The same capacity goes to both index methods, so that neither can stop earlier than the other
  // for lack of room.
  const std::uint64_t capacity = CapacityFor(in);
  // A first round that is not counted: it brings the input's pages and the
  // index's memory to where every later round finds them. Its ratio is
  // printed beside the rounds.
  Series warmIndex, warmWc;
  warmIndex.seconds.push_back(TimeIndex(in.path, IndexMethod::compact, capacity, 1).seconds);
  (void)TimeIndex(in.path, IndexMethod::plainArray, capacity, 1);
  warmWc.seconds.push_back(RunCounter({"wc", "-l", in.path}, 1).seconds);
  Series compact, plain, wc;
  IndexRun first;
  bool differ = false;
  // One run of each tool per round, instead of all runs of one tool in a block, spreads a slow
  // change in the machine's speed over all three.
  for (int i = 0; i < runs; ++i) {
    const IndexRun c = TimeIndex(in.path, IndexMethod::compact, capacity, 1);
    const IndexRun p = TimeIndex(in.path, IndexMethod::plainArray, capacity, 1);
    const CounterRun w = RunCounter({"wc", "-l", in.path}, 1);
    if (i == 0) first = c;
    // The compact index is compared with that of the first round and the plain one with the
    // compact one of its own round, which ties every result to the first. The flag stays set once
    // a difference is seen, and the timings are printed regardless.
    differ |= c.entries != first.entries || c.finalPos != first.finalPos || p.entries != c.entries ||
              p.finalPos != c.finalPos;
    compact.seconds.push_back(c.seconds);
    plain.seconds.push_back(p.seconds);
    wc.seconds.push_back(w.seconds);
  }
  std::printf("%s, %s (%llu entries, %.0f MiB), %d runs:\n", label, codePage,
              static_cast<unsigned long long>(first.entries), static_cast<double>(in.bytes) / (1 << 20), runs);
  PrintSeries("index", compact, in.bytes, 0, "");
  // The other method's median is divided by the compact index's, so above 1 favours the compact
  // one: 0.30 s against 0.20 s prints 1.50.
  PrintSeries("8-byte index", plain, in.bytes, plain.median() / compact.median(), "its median / the index's");
  PrintSeries("wc -l", wc, in.bytes, wc.median() / compact.median(), "wc -l / index: median");
  std::printf("  %-14s worst run's wc -l / index %.2f\n", "", WorstRatio(wc, compact));
  PrintRounds("each round's wc -l / index:", wc, compact);
  PrintRounds("the first round, not counted:", warmWc, warmIndex);
  if (differ) std::printf("  THE INDEXES DIFFER between runs or methods\n");
  std::fflush(stdout);
}

// cat is null for cat's own row, which then has no comparison. In the other rows a value above 1
// means the tool finished sooner than cat.
void PrintCold(const char* name, const Series& s, std::uint64_t bytes, const Series* cat) {
  std::printf("  %-20s median %7.3f s  %6.2f GB/s   (min %.3f, max %.3f)", name, s.median(), Gbps(bytes, s.median()),
              s.min(), s.max());
  if (cat) std::printf("  cat / it: median %.2f, worst run %.2f", cat->median() / s.median(), WorstRatio(*cat, s));
  std::printf("\n");
}

// Each tool in turn on the file just evicted, `runs` rounds: the index on one
// thread, the index with all threads (in this process, as the first pass
// builds it), the whole program (as `whole` runs it), cat and wc -l.
void OneKindCold(const ScratchDir& dir, const std::string& program, const InputFile& in, const char* label,
                 const char* codePage, int runs) {
  UseCodePage(codePage);
  const std::uint64_t capacity = CapacityFor(in);
  const unsigned threads = viewer::IndexThreads(0);
  Series index, parallel, whole, cat, wc;
  // The largest share left by any eviction of the rounds, so the heading gives an upper limit for
  // how warm the file was in a timed run.
  double resident = 0;
  bool differ = false, failed = false, unused = false;
  // The file was just written: it is written out and indexed once first, so
  // that no writeback is under way while the rounds are timed, and the
  // program is checked once to hold as many entries after End (a line
  // longer than a row's capacity makes several).
  Evict(in.path);
  // This count is the reference for the program's check below, so it has to be taken before the
  // viewing is set up.
  const std::uint64_t entries = TimeIndex(in.path, IndexMethod::compact, capacity, 1).entries;
  const ProgramViewing viewing(dir, program, entries);
  const bool shown = viewing.EndShowsLastLine(in.path, entries, 0, codePage);
  for (int i = 0; i < runs; ++i) {
    // Every tool reads the file and so fills the cache again; without a new eviction before each
    // one, the later tools would be timed on a warm file.
    resident = std::max(resident, Evict(in.path));
    const IndexRun one = TimeIndex(in.path, IndexMethod::compact, capacity, 1);
    index.seconds.push_back(one.seconds);
    resident = std::max(resident, Evict(in.path));
    const ThreadRun all = IndexWithThreads(in.path, threads, capacity);
    parallel.seconds.push_back(all.seconds);
    differ |= all.entries != one.entries || all.finalPos != one.finalPos;
    // With more than one thread, nothing coming from the workers means the row does not show
    // parallel indexing. With a single thread this is not reported.
    unused |= threads > 1 && all.fromWorkers == 0;
    resident = std::max(resident, Evict(in.path));
    const ProgramRun p = viewing.Run(in.path, 0, codePage);
    whole.seconds.push_back(p.seconds);
    // A failed run's time stays in the series, so that the rounds remain paired; the message after
    // the table marks the figures as doubtful.
    failed |= !p.ok;
    resident = std::max(resident, Evict(in.path));
    cat.seconds.push_back(RunDiscarding({"cat", in.path}).seconds);
    resident = std::max(resident, Evict(in.path));
    wc.seconds.push_back(RunCounter({"wc", "-l", in.path}, 1).seconds);
  }
  std::printf("%s, %s, evicted before every run (at most %.2f %% of its pages left resident), %d runs:\n", label,
              codePage, resident * 100, runs);
  char name[3][24];
  std::snprintf(name[0], sizeof name[0], "index, 1 thread");
  std::snprintf(name[1], sizeof name[1], "index, %u threads", threads);
  std::snprintf(name[2], sizeof name[2], "program, %u threads", threads);
  PrintCold(name[0], index, in.bytes, &cat);
  PrintCold(name[1], parallel, in.bytes, &cat);
  PrintCold(name[2], whole, in.bytes, &cat);
  PrintCold("cat >/dev/null", cat, in.bytes, nullptr);
  PrintCold("wc -l", wc, in.bytes, &cat);
  if (differ) std::printf("  THE INDEXES DIFFER between one thread and all\n");
  if (unused) std::printf("  THE WORKERS WERE NOT USED\n");
  if (failed) std::printf("  A RUN OF THE PROGRAM FAILED\n");
  if (!shown) std::printf("  END DID NOT SHOW THE LAST LINE\n");
  std::fflush(stdout);
}

// Each input of the table whose name holds `only`, in each of its code pages
// or (onePerFile) in the first only.
template <class Each>
void ForKinds(const ScratchDir& dir, std::uint64_t bytes, const std::string& only, bool onePerFile, Each each) {
  // The file is kept while successive table rows have the same kind, so rows that share an input
  // must stand next to each other in kTableRows. Otherwise the input is made again, and with
  // onePerFile the kind is measured twice.
  InputFile in;
  const TableRow* made = nullptr;
  for (const TableRow& k : kTableRows) {
    // An empty only is found at position 0 of any name, so it selects all the rows.
    if (std::string(InputName(k.kind)).find(only) == std::string::npos) continue;
    if (onePerFile && made && made->kind == k.kind) continue;
    if (!made || made->kind != k.kind) {
      // The path is empty until the first input has been made, so there is nothing to remove
      // before that.
      if (!in.path.empty()) std::remove(in.path.c_str());
      in = MakeInput(k.kind, dir.file("one-thread.txt"), bytes);
      made = &k;
    }
    each(in, InputName(k.kind), k.codePage);
  }
  if (!in.path.empty()) std::remove(in.path.c_str());
}

}  // namespace

void SingleThreadRows(const ScratchDir& dir, std::uint64_t bytes, int runs, const std::string& only) {
  ForKinds(dir, bytes, only, false, [runs](const InputFile& in, const char* label, const char* codePage) {
    OneKindWarm(in, label, codePage, runs);
  });
  // Beyond the table: text as a log is written, which the system caches in
  // small pieces.
  const char* logLike = InputName(InputKind::typicalSmallWrites);
  // The extra input obeys the same name filter. It can reuse the file name because ForKinds has
  // already removed its last input.
  if (std::string(logLike).find(only) == std::string::npos) return;
  const InputFile in = MakeInput(InputKind::typicalSmallWrites, dir.file("one-thread.txt"), bytes);
  OneKindWarm(in, logLike, "ISO-8859-1", runs);
  std::remove(in.path.c_str());
}

void ColdRows(const ScratchDir& dir, const std::string& program, std::uint64_t bytes, int runs,
              const std::string& only) {
  std::printf("every tool on the file just evicted from the page cache, in turn; all threads: %u\n\n",
              viewer::IndexThreads(0));
  // One code page per input suffices here by the true argument, whereas the warm rows go through
  // every one listed.
  ForKinds(dir, bytes, only, true, [&](const InputFile& in, const char* label, const char* codePage) {
    OneKindCold(dir, program, in, label, codePage, runs);
  });
}

// Looks for each name anywhere in off, so separators do not matter: "avx2,mapped" turns those two
// off and leaves the other three on. Unknown words are ignored, and "avx512" does not contain
// "avx2", so the two can be chosen separately.
textfile::SpeedUps SpeedUpsWithout(const std::string& off) {
  textfile::SpeedUps on;
  on.avx2 = off.find("avx2") == std::string::npos;
  on.adviseSequential = off.find("advice") == std::string::npos;
  on.wholeBlocks = off.find("blocks") == std::string::npos;
  on.avx512 = off.find("avx512") == std::string::npos;
  on.mapped = off.find("mapped") == std::string::npos;
  return on;
}

void IndexFileRows(const std::string& path, const char* codePage, int runs, const std::string& off) {
  UseCodePage(codePage);
  // Set before the first run so that every run uses the same choice; the call at the end puts the
  // defaults back for whatever is indexed next.
  textfile::SetSpeedUps(SpeedUpsWithout(off));
  const std::uint64_t capacity = std::min<std::uint64_t>(std::filesystem::file_size(path) + 16, 0x7FFFFFFF);
  Series s;
  IndexRun r;
  for (int i = 0; i < runs; ++i) {
    // r keeps the last run while s collects all the times, so the entry count and position printed
    // below come from the last one.
    r = TimeIndex(path, IndexMethod::compact, capacity, 1);
    s.seconds.push_back(r.seconds);
  }
  std::printf("%s, %s: %llu entries\n", path.c_str(), codePage, static_cast<unsigned long long>(r.entries));
  // Throughput is based on the position the index reached rather than the file's size, so an index
  // that stopped at its capacity is not credited with bytes beyond it.
  PrintSeries("index", s, r.finalPos, 0, "");
  textfile::SetSpeedUps({});
}

}  // namespace orvela::bench
