/*
 * Builds a test file for each of three encodings, appends one known line holding the needles,
 * indexes the file whole, and then times the same queries with FileSearch and with grep. The open
 * file, its entry positions and its end position travel together in one Indexed, which the timing
 * functions borrow, so the file has to stay open until the last search is done. The code page is
 * set before an input is made and indexed, and stays in force for its searches. Setup failures are
 * thrown to the caller rather than printed as rows.
 */
#include "bench/search_timing.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/external_counters.h"
#include "platform/code_page.h"
#include "search/file_search.h"
#include "textfile/tsm_stdio_file.h"

namespace orvela::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The last line of every input: the only one with either needle.
constexpr const char* kLastLine = "the end: Quokka7 ERROR 4711 here";

// Lets FileSearch read entry positions straight from a vector. Position does no bounds check, so
// callers keep i below Count().
class IndexStarts : public search::LineStarts {
 public:
  std::vector<ULONGLONG> positions;
  std::uint64_t Count() const override { return positions.size(); }
  std::uint64_t Position(std::uint64_t i) const override { return positions[i]; }
};

// What a search needs besides its pattern. endPos is the read position once indexing has stopped,
// and serves as the end of the searched range.
struct Indexed {
  CTSMStdioFile file;
  IndexStarts starts;
  ULONGLONG endPos = 0;
};

void IndexWhole(Indexed& x, const std::string& path, std::uint64_t capacity) {
  if (!x.file.Open(CString::FromUtf8(path), CFile::modeRead | CFile::shareDenyWrite, nullptr))
    throw std::runtime_error("cannot open " + path);
  // Sized in full up front because SkipLines writes through a raw pointer into the vector. The
  // loop must not reallocate it; the unused tail is cut off afterwards.
  x.starts.positions.resize(capacity);
  std::uint64_t n = 0;
  for (;;) {
    // Each call appends behind the n positions already stored and is told how much room is left:
    // with capacity 1000 and n at 400, it may write 600 more.
    const auto got = x.file.SkipLines(search::FileSearch::kReadCapacity, x.starts.positions.data() + n,
                                      static_cast<UINT>(capacity - n), ~0ULL);
    n += got.nLines;
    // Stops at the end of the file or when the array is full, so a capacity that is too small
    // leaves the tail of the file out of the index and of endPos.
    if (got.bEndOfFile || n == capacity) break;
  }
  x.starts.positions.resize(n);
  x.endPos = x.file.GetReadPosition();
}

// Linux gives ru_maxrss in KiB. It is a high-water mark that does not fall, so a difference of two
// readings shows growth of the peak, not memory in use now.
long PeakResidentKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct SearchRun {
  double seconds = 0;
  bool found = false;
  std::uint64_t entry = 0;
};

// A search from the first entry to the end; the best of runs.
SearchRun TimeSearch(Indexed& x, const std::u16string& typed, int runs) {
  search::PatternError error;
  auto pattern = search::Pattern::Compile(typed, error);
  if (!pattern) throw std::runtime_error("pattern does not compile");
  SearchRun best;
  for (int i = 0; i < runs; ++i) {
    // The searcher is constructed anew for every run and before the clock starts, so its
    // construction is not part of the time.
    search::FileSearch s(x.file, *pattern);
    const auto t0 = Clock::now();
    const auto r = s.Forward(x.starts, x.endPos, x.starts.Position(0), ~0ULL);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // best starts with zero seconds, which no run could beat, so the first run is taken
    // unconditionally. Outcome and entry come from the same run as the time.
    if (i == 0 || seconds < best.seconds) best = {seconds, r.outcome == search::FileSearch::Outcome::found, r.entry};
  }
  return best;
}

// The step of n: from the middle of the file to the next line with a word
// that occurs every few lines, as a match a screen further on; the slowest
// of a hundred steps.
double SlowestNextStep(Indexed& x, const std::u16string& typed) {
  search::PatternError error;
  auto pattern = search::Pattern::Compile(typed, error);
  search::FileSearch s(x.file, *pattern);
  double slowest = 0;
  std::uint64_t at = x.starts.Count() / 2;
  for (int i = 0; i < 100 && at + 1 < x.starts.Count(); ++i) {
    const auto t0 = Clock::now();
    // Starting at at + 1 steps past the current match. With 1000 entries the first search starts
    // at entry 501; a match at 507 makes the next one start at 508.
    const auto r = s.Forward(x.starts, x.endPos, x.starts.Position(at + 1), ~0ULL);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (seconds > slowest) slowest = seconds;
    // The time was recorded above, so a final step that finds nothing and reads to the end still
    // counts towards the slowest.
    if (r.outcome != search::FileSearch::Outcome::found) break;
    at = r.entry;
  }
  return slowest;
}

void SetCodePage(const char* name) {
  auto cp = platform::CodePage::ForCharset(name);
  if (!cp) throw std::runtime_error(std::string("unknown character set ") + name);
  platform::SetSystemCodePage(*cp);
}

InputFile WithLastLine(InputFile in, bool utf16) {
  std::FILE* f = std::fopen(in.path.c_str(), "ab");
  if (!f) throw std::runtime_error("cannot append to " + in.path);
  std::string line = std::string(kLastLine) + "\n";
  std::string bytes;
  // The line is plain ASCII, so a zero byte after each character makes it UTF-16 little-endian: 33
  // bytes with the newline become 66.
  for (char c : line) {
    bytes += c;
    if (utf16) bytes += '\0';
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // The totals must include the appended line, as the throughput and the index capacity are
  // computed from them.
  in.bytes += bytes.size();
  in.lines += 1;
  return in;
}

double MBps(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

// A zero for ours leaves the ratio out, as for Orvela's own rows. Otherwise above 1 means Orvela
// was faster: grep 0.6 s against 0.2 s prints 3.00.
void Row(const char* what, const char* method, std::uint64_t bytes, double seconds, const std::string& result,
         double ours) {
  std::printf("  %-34s %-34s %9.0f MB/s %8.3f s  %-14s", what, method, MBps(bytes, seconds), seconds, result.c_str());
  if (ours > 0) std::printf(" grep time / Orvela time %.2f", seconds / ours);
  std::printf("\n");
}

}  // namespace

void SearchRows(const ScratchDir& dir, std::uint64_t bytes) {
  struct Input {
    InputKind kind;
    const char* codePage;
  };
  const Input inputs[] = {{InputKind::typical, "ISO-8859-1"}, {InputKind::utf8Mixed, "UTF-8"},
                          {InputKind::utf16, "UTF-8"}};
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\nsearch, the whole file indexed first, page cache warm, the best of 3 runs; load average %.2f %.2f %.2f\n",
              load[0], load[1], load[2]);
  std::printf("(last line \"%s\"; in UTF-16 grep looks for the 8-bit needle and finds nothing, but reads as much)\n",
              kLastLine);
  struct Query {
    const char* label;
    std::u16string typed;
    std::vector<std::string> grep;
  };
  for (const Input& input : inputs) {
    SetCodePage(input.codePage);
    InputFile in = MakeInput(input.kind, dir.file("search-input.txt"), bytes);
    in = WithLastLine(in, input.kind == InputKind::utf16);
    std::printf("%s (%s), %.0f MiB, %llu lines\n", InputName(input.kind), input.codePage,
                static_cast<double>(in.bytes) / (1 << 20), static_cast<unsigned long long>(in.lines));
    Indexed x;
    // The 16 spare entries leave a little room beyond the counted lines.
    IndexWhole(x, in.path, in.lines + 16);
    const Query queries[] = {
        {"literal, case-sensitive", u"Quokka7", {"grep", "-c", "-F", "Quokka7", in.path}},
        {"literal, case ignored", u"quokka7", {"grep", "-c", "-i", "-F", "quokka7", in.path}},
        {"expression", u"re:ERROR [0-9]{4}", {"grep", "-c", "-E", "ERROR [0-9]{4}", in.path}},
    };
    // Read after indexing, so that the index's own memory is already in the peak and not counted
    // as growth from searching.
    const long residentBefore = PeakResidentKiB();
    for (const Query& q : queries) {
      const SearchRun ours = TimeSearch(x, q.typed, 3);
      const CounterRun grep = RunCounter(q.grep, 3);
      std::string typed(q.typed.begin(), q.typed.end());
      Row(q.label, ("Orvela " + typed).c_str(), in.bytes, ours.seconds,
          ours.found ? "entry " + std::to_string(ours.entry) : "NOT FOUND", 0);
      std::string command;
      // Stops before the last argument, the file's path, so the row shows just "grep -c -F
      // Quokka7".
      for (std::size_t i = 0; i + 1 < q.grep.size(); ++i) command += (i ? " " : "") + q.grep[i];
      // grep exits with status 1 when nothing matches, so a count of 0 is printed as a result even
      // where ok is false.
      Row("", command.c_str(), in.bytes, grep.seconds, grep.ok || grep.count == 0 ? std::to_string(grep.count) + " lines" : "failed",
          ours.seconds);
    }
    std::printf("  n to the next line with \"info\" from the middle, the slowest of 100 steps: %.3f ms\n",
                SlowestNextStep(x, u"info") * 1e3);
    std::printf("  peak resident memory grew by %ld KiB during the searches (the index: %.0f MiB)\n",
                PeakResidentKiB() - residentBefore, static_cast<double>(x.starts.Count()) * 8 / (1 << 20));
    // Closed before removal, as the next input is made under the same name.
    x.file.Close();
    std::remove(in.path.c_str());
    std::fflush(stdout);
  }
}

}  // namespace orvela::bench
