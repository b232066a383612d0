// The workers' compact slots against a plain array of positions: every
// entry, every range decoded, the search for a position, and the runs of
// single-byte steps, for steps on both sides of what a byte holds, long
// steps at every place in a run, added in batches of every shape, read
// through an older count while more are added, with and without the vector
// path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/index/index_differential.h"
#include "textfile/line_scan.h"
#include "viewer/entry_steps.h"

using orvela::indexcheck::Steps;
using orvela::viewer::EntrySteps;

namespace {

constexpr std::uint32_t kRun = EntrySteps::kRun;

// Positions from a first one, each step chosen by its entry's number.
template <class StepOf>
std::vector<std::uint64_t> Positions(std::uint64_t first, std::size_t n, StepOf stepOf) {
  std::vector<std::uint64_t> p;
  std::uint64_t pos = first;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(pos);
    pos += stepOf(i);
  }
  return p;
}

struct Sequence {
  std::string name;
  std::vector<std::uint64_t> positions;
};

std::vector<Sequence> Sequences() {
  Steps random(11);
  std::vector<std::uint64_t> mixed;
  std::uint64_t pos = 3;
  for (int i = 0; i < 30000; ++i) {
    mixed.push_back(pos);
    const std::uint64_t kind = random.Below(100);
    pos += 1 + (kind < 95 ? random.Below(255) : kind < 99 ? random.Below(70000) : random.Below(1ULL << 40));
  }
  return {
      {"one entry", {17}},
      {"short lines", Positions(100, 5000, [](std::size_t i) { return 1 + i % 9; })},
      {"the first entry at 0", Positions(0, 300, [](std::size_t) { return 7; })},
      {"steps of 255", Positions(1, 300, [](std::size_t) { return 255; })},
      {"steps of 256", Positions(1, 300, [](std::size_t) { return 256; })},
      {"a long step into a run's first entry", Positions(5, 400, [](std::size_t i) { return i == 127 ? 300 : 2; })},
      {"a long step into a run's last entry", Positions(5, 400, [](std::size_t i) { return i == 190 ? 300 : 2; })},
      {"a long step in every run", Positions(5, 2000, [](std::size_t i) { return i % 64 == 20 ? 1000 : 1 + i % 200; })},
      {"every step long", Positions(1ULL << 33, 700, [](std::size_t i) { return 256 + i * 1000; })},
      {"the largest positions", Positions(~0ULL - 300 * 300, 300, [](std::size_t i) { return i % 2 ? 3 : 290; })},
      {"random lengths", mixed},
  };
}

void AddInBatches(EntrySteps& e, const std::vector<std::uint64_t>& p, const std::vector<std::uint32_t>& sizes,
                  std::size_t from, std::size_t to) {
  for (std::size_t k = 0, done = from; done < to; ++k) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(sizes[k % sizes.size()], to - done));
    ASSERT_GE(e.Room(), n);
    e.Add(p.data() + done, n);
    done += n;
  }
}

// Everything read through `published` against the first published.count
// positions.
std::string Check(const EntrySteps& e, const EntrySteps::Published& published, const std::vector<std::uint64_t>& p) {
  const std::uint32_t n = published.count;
  for (std::uint32_t i = 0; i < n; ++i)
    if (e.At(i, published) != p[i])
      return "entry " + std::to_string(i) + " is " + std::to_string(e.At(i, published)) + ", not " + std::to_string(p[i]);
  for (std::uint32_t from : {0u, 1u, 63u, 64u, 65u, n / 3, n > 70 ? n - 70 : 0u}) {
    if (from >= n) continue;
    const std::uint32_t count = std::min(n - from, 200u);
    std::vector<std::uint64_t> out(count);
    e.Decode(from, count, out.data());
    if (!std::equal(out.begin(), out.end(), p.begin() + from))
      return "entries from " + std::to_string(from) + " decoded wrongly";
  }
  for (std::uint32_t i = 0; i < n; i += 1 + i % 13) {
    for (std::uint64_t limit : {p[i], p[i] + 1, p[i] - 1}) {
      for (std::uint32_t from : {0u, i / 2, i}) {
        const auto expected = static_cast<std::uint32_t>(
            std::lower_bound(p.begin() + from, p.begin() + n, limit) - p.begin());
        const std::uint32_t got = e.FirstAtOrBeyond(from, n, limit);
        if (got != expected)
          return "the first at or beyond " + std::to_string(limit) + " from " + std::to_string(from) + " is " +
                 std::to_string(got) + ", not " + std::to_string(expected);
      }
    }
  }
  if (n > 0 && e.FirstAtOrBeyond(0, n, ~0ULL) != n && p[n - 1] != ~0ULL) return "found beyond the last";
  for (std::uint32_t i = 0; i + kRun <= n; ++i) {
    std::uint64_t first = 0;
    const std::uint8_t* steps = nullptr;
    bool single = true;
    // Both runs the entries touch, whole (within the count), in bytes of 1 to 255.
    const std::uint32_t runsEnd = std::min<std::uint32_t>(n, ((i + kRun - 1) / kRun + 1) * kRun);
    for (std::uint32_t k = i / kRun * kRun; k < runsEnd; ++k)
      if (k > 0 && (p[k] - p[k - 1] == 0 || p[k] - p[k - 1] > 255)) single = false;
    if (i / kRun * kRun == 0 && (p[0] == 0 || p[0] > 255)) single = false;  // the first entry's step is from 0
    const bool got = e.SingleByteRun(i, published, first, steps);
    if (got != single) return "run at " + std::to_string(i) + (got ? " taken" : " not taken");
    if (!got) continue;
    if (first != p[i]) return "run at " + std::to_string(i) + " begins at " + std::to_string(first);
    for (std::uint32_t m = 0; m + 1 < kRun; ++m)
      if (steps[m] != p[i + m + 1] - p[i + m]) return "run at " + std::to_string(i) + ": step " + std::to_string(m);
  }
  return {};
}

}  // namespace

TEST(EntrySteps, EveryReadingIsThePlainArraysInEveryBatchShape) {
  const std::vector<std::vector<std::uint32_t>> shapes = {{1}, {64}, {63, 65}, {4096}, {3, 200, 17, 1000}};
  for (bool vectors : {true, false}) {
    orvela::textfile::UseSixteenByteVectorsOnly(!vectors);
    for (const Sequence& s : Sequences()) {
      for (const auto& shape : shapes) {
        EntrySteps e;
        e.Reserve(static_cast<std::uint32_t>(s.positions.size()), s.positions.size() * EntrySteps::kMostBytesAnEntry);
        AddInBatches(e, s.positions, shape, 0, s.positions.size());
        EXPECT_EQ(Check(e, e.Now(), s.positions), "")
            << s.name << ", batches of " << shape[0] << "..., " << (vectors ? "vectors" : "no vectors");
      }
    }
  }
  orvela::textfile::UseSixteenByteVectorsOnly(false);
}

// A reader holds an older count while the writer adds more: what it reads
// is what was published, and no run reaches past it. Cleared, the slot
// takes a new run of entries from nothing.
TEST(EntrySteps, ReadsKeepToWhatWasPublished) {
  for (const Sequence& s : Sequences()) {
    const std::size_t n = s.positions.size();
    EntrySteps e;
    e.Reserve(static_cast<std::uint32_t>(n), n * EntrySteps::kMostBytesAnEntry);
    const std::size_t half = n / 2 + 5 < n ? n / 2 + 5 : n;
    AddInBatches(e, s.positions, {100}, 0, half);
    const EntrySteps::Published older = e.Now();
    AddInBatches(e, s.positions, {100}, half, n);
    const std::vector<std::uint64_t> firstHalf(s.positions.begin(), s.positions.begin() + half);
    EXPECT_EQ(Check(e, older, firstHalf), "") << s.name << ", through the older count";
    e.Clear();
    EXPECT_EQ(e.Now().count, 0u);
    const std::vector<std::uint64_t> rest(s.positions.begin() + half, s.positions.end());
    AddInBatches(e, rest, {77}, 0, rest.size());
    EXPECT_EQ(Check(e, e.Now(), rest), "") << s.name << ", cleared and filled again";
  }
}

// Room counts the bytes a long step may take as well as the entries.
TEST(EntrySteps, RoomKeepsToEntriesAndBytes) {
  EntrySteps e;
  e.Reserve(100, 200);
  EXPECT_EQ(e.Room(), 200u / EntrySteps::kMostBytesAnEntry);
  const std::vector<std::uint64_t> longSteps = Positions(1000, 20, [](std::size_t) { return 5000; });
  e.Add(longSteps.data(), 20);
  EXPECT_EQ(e.Room(), (200u - 20 * EntrySteps::kMostBytesAnEntry) / EntrySteps::kMostBytesAnEntry);
  EntrySteps byEntries;
  byEntries.Reserve(10, 1000);
  const std::vector<std::uint64_t> shortSteps = Positions(5, 10, [](std::size_t) { return 2; });
  byEntries.Add(shortSteps.data(), 4);
  EXPECT_EQ(byEntries.Room(), 6u);
  byEntries.Add(shortSteps.data() + 4, 6);
  EXPECT_EQ(byEntries.Room(), 0u);
  EXPECT_EQ(Check(byEntries, byEntries.Now(), shortSteps), "");
}
