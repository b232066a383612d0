/*
 * Times how long it takes to find where every line of a file starts, and how long lookups in the
 * result take. Each build starts its clock, gets its memory, opens the file and then fills the
 * index until the end of the file or the capacity is reached, so reserving and opening are part of
 * the time. The builds differ in where the positions go and in whether lines are skipped in
 * batches or read one by one. The fastest run is kept. Failures to open or allocate throw.
 */
#include "bench/index_timing.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/heap.h"
#include "textfile/tsm_stdio_file.h"
#include "viewer/index_filling.h"
#include "viewer/line_positions.h"

namespace orvela::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kCapacity = 2047;  // the viewer's line buffer
constexpr UINT kBatchLines = 1u << 16;
constexpr ULONGLONG kBatchBytes = 256 * 1024;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void Open(CTSMStdioFile& file, const std::string& path) {
  if (!file.Open(CString::FromUtf8(path), CFile::modeRead | CFile::shareDenyWrite))
    throw std::runtime_error("cannot open " + path);
}

void FillCompact(CTSMStdioFile& file, viewer::LinePositions& index) {
  // Each call takes on a batch and continues where the file stands, so the loop needs no position
  // of its own. A full index ends it before the end of the file.
  while (index.Count() < index.Capacity()) {
    if (viewer::SkipLinesInto(file, index, kCapacity, kBatchBytes).bEndOfFile) break;
  }
}

// Clamped before narrowing, because a plain cast would wrap: 4,294,967,296 would become 0.
std::uint32_t Capacity32(std::uint64_t capacity) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, 0x7FFFFFFF));
}

IndexRun IndexOnce(const std::string& path, IndexMethod method, std::uint64_t capacity) {
  IndexRun run;
  CTSMStdioFile file;
  if (method == IndexMethod::compact) {
    // Reserved at full capacity, as the viewer reserves it.
    viewer::LinePositions index;
    const auto start = Clock::now();
    if (!index.Reserve(Capacity32(capacity))) throw std::runtime_error("cannot reserve the index");
    Open(file, path);
    FillCompact(file, index);
    // The time is taken before the index is asked for its resident size, so that this query is not
    // counted.
    run.seconds = Since(start);
    run.entries = index.Count();
    run.indexBytes = index.ResidentBytes();
    run.finalPos = file.GetReadPosition();
    return run;
  }
  // One block at full capacity, as the viewer allocated it: pages that are
  // never written are never resident.
  const auto start = Clock::now();
  // The release function is the deleter, so the block is also given back when opening the file
  // throws.
  std::unique_ptr<ULONGLONG, decltype(&orvela::platform::HeapRelease)> index(
      static_cast<ULONGLONG*>(orvela::platform::HeapAllocate((capacity + 1) * sizeof(ULONGLONG))),
      &orvela::platform::HeapRelease);
  if (!index) throw std::runtime_error("cannot allocate the index");
  Open(file, path);
  std::uint64_t count = 0;
  if (method == IndexMethod::plainArray) {
    while (count < capacity) {
      // The last batch is cut to the space left, so nothing is written past the capacity. With
      // 100,000 entries and full batches, the first has room for 65,536 and the second for 34,464.
      const UINT room = static_cast<UINT>(std::min<std::uint64_t>(capacity - count, kBatchLines));
      const auto got = file.SkipLines(kCapacity, index.get() + count, room, kBatchBytes);
      // Added before the end-of-file test, as the batch that reaches the end can still bring
      // lines.
      count += got.nLines;
      if (got.bEndOfFile) break;
    }
  } else {
    char16_t line[kCapacity + 1];
    while (count < capacity) {
      // Has to be read before ReadString, which moves the position on to the next line.
      const ULONGLONG p = file.GetReadPosition();
      if (!file.ReadString(line, kCapacity)) break;
      index.get()[count++] = p;
    }
  }
  run.seconds = Since(start);
  run.entries = count;
  run.indexBytes = orvela::platform::ResidentBytes(index.get(), (capacity + 1) * sizeof(ULONGLONG));
  run.finalPos = file.GetReadPosition();
  return run;
}

// Random numbers below n, the same on every run.
std::vector<std::uint32_t> RandomBelow(std::uint64_t n, std::size_t count) {
  std::vector<std::uint32_t> v(count);
  // The xorshift steps below never turn a nonzero state into zero, but zero would stay zero, so
  // the start value must not be 0. Nor may n, as it is the divisor.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (auto& x : v) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    x = static_cast<std::uint32_t>(state % n);
  }
  return v;
}

}  // namespace

IndexRun TimeIndex(const std::string& path, IndexMethod method, std::uint64_t capacity, int runs) {
  IndexRun best;
  for (int i = 0; i < runs; ++i) {
    const IndexRun r = IndexOnce(path, method, capacity);
    // The first run is taken whatever its time, since best.seconds starts at 0.
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

IndexPair TimeBothIndexes(const std::string& path, std::uint64_t capacity, int runs) {
  IndexPair best;
  for (int i = 0; i < runs; ++i) {
    const IndexRun c = IndexOnce(path, IndexMethod::compact, capacity);
    const IndexRun p = IndexOnce(path, IndexMethod::plainArray, capacity);
    // Each method keeps its own fastest run, so the two results may come from different rounds.
    if (i == 0 || c.seconds < best.compact.seconds) best.compact = c;
    if (i == 0 || p.seconds < best.plain.seconds) best.plain = p;
  }
  return best;
}

LookupFigures TimeLookups(const std::string& path, std::uint64_t capacity) {
  LookupFigures f;
  viewer::LinePositions index;
  if (!index.Reserve(Capacity32(capacity))) throw std::runtime_error("cannot reserve the index");
  CTSMStdioFile file;
  Open(file, path);
  FillCompact(file, index);
  f.entries = index.Count();
  // An empty index has to stop here: the random numbers would be taken modulo 0, and plain.back()
  // would have no element.
  if (f.entries == 0) return f;
  constexpr std::size_t kLookups = 10'000'000;
  // Drawn before the clock starts, so that only the lookups are timed, and used for both loops, so
  // that both visit the same entries in the same order.
  const std::vector<std::uint32_t> which = RandomBelow(f.entries, kLookups);
  // The sum keeps the lookups from being left out; it is checked against
  // the plain array's.
  std::uint64_t sum = 0;
  auto start = Clock::now();
  for (std::uint32_t i : which) sum += index.At(i);
  // Seconds per lookup, turned into nanoseconds: 0.05 s for 10,000,000 lookups is 5 ns.
  f.positionNs = Since(start) / kLookups * 1e9;

  std::vector<std::uint64_t> plain(f.entries);
  // The copy is taken from the compact index itself, so the two loops have to arrive at the same
  // sum.
  for (std::uint32_t i = 0; i < f.entries; ++i) plain[i] = index.At(i);
  std::uint64_t plainSum = 0;
  start = Clock::now();
  for (std::uint32_t i : which) plainSum += plain[i];
  f.plainPositionNs = Since(start) / kLookups * 1e9;
  if (plainSum != sum) throw std::runtime_error("the compact index and the plain array differ");

  constexpr std::size_t kSearches = 1'000'000;
  // The upper bound is the start of the last line plus one, so that this position itself can be
  // drawn too.
  const std::vector<std::uint32_t> bytes = RandomBelow(plain.back() + 1, kSearches);
  // Added up for the same reason as sum: an unused result would let the compiler drop the
  // searches.
  std::uint64_t found = 0;
  start = Clock::now();
  for (std::uint32_t b : bytes) found += index.LowerBound(b);
  f.lowerBoundNs = Since(start) / kSearches * 1e9;
  if (found == 0) throw std::runtime_error("no entry was found");
  return f;
}

}  // namespace orvela::bench
