// The compact line index against a plain array of positions: every entry,
// the count and the lower bound must be the array's, for steps on both sides
// of what 8 and 16 bits hold, spans that need every offset width, appends of
// every shape across block boundaries, and a full index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/index/index_differential.h"
#include "viewer/line_positions.h"

using orvela::indexcheck::Steps;
using orvela::viewer::LinePositions;

namespace {

constexpr std::uint64_t kEscape = 0x10000;  // the first step that 16 bits cannot hold

// Entry by entry, and the lower bound of each entry's position, of the
// positions between entries and of those beyond the ends.
std::string Compare(const LinePositions& index, const std::vector<std::uint64_t>& plain, bool increasing) {
  if (index.Count() != plain.size())
    return "count " + std::to_string(index.Count()) + ", not " + std::to_string(plain.size());
  for (std::uint32_t i = 0; i < plain.size(); ++i)
    if (index.At(i) != plain[i])
      return "entry " + std::to_string(i) + " is " + std::to_string(index.At(i)) + ", not " + std::to_string(plain[i]);
  if (!increasing) return {};
  auto expected = [&](std::uint64_t pos) {
    return static_cast<std::uint32_t>(std::lower_bound(plain.begin(), plain.end(), pos) - plain.begin());
  };
  std::vector<std::uint64_t> probes = {0, ~0ULL};
  for (std::uint64_t p : plain) {
    probes.push_back(p);
    probes.push_back(p + 1);
    if (p > 0) probes.push_back(p - 1);
  }
  for (std::uint64_t p : probes)
    if (index.LowerBound(p) != expected(p))
      return "lower bound of " + std::to_string(p) + " is " + std::to_string(index.LowerBound(p)) + ", not " +
             std::to_string(expected(p));
  return {};
}

// Positions from a first one and a list of steps, repeated to n entries.
std::vector<std::uint64_t> FromSteps(std::uint64_t first, const std::vector<std::uint64_t>& steps, std::size_t n) {
  std::vector<std::uint64_t> p;
  std::uint64_t pos = first;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(pos);
    pos += steps[i % steps.size()];
  }
  return p;
}

// A long step at entry `at` of otherwise short ones.
std::vector<std::uint64_t> OneLongStep(std::size_t at, std::uint64_t step, std::size_t n) {
  std::vector<std::uint64_t> p;
  std::uint64_t pos = 7;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(pos);
    pos += i == at ? step : 2 + i % 90;
  }
  return p;
}

struct Sequence {
  std::string name;
  std::vector<std::uint64_t> positions;
  bool increasing = true;
};

std::vector<Sequence> Sequences() {
  std::vector<Sequence> s = {
      {"empty", {}},
      {"one entry", {0}},
      {"lines of one character", FromSteps(0, {2}, 1000)},
      {"empty lines", FromSteps(3, {1}, 700)},
      {"steps just below 256", FromSteps(0, {255, 1}, 300)},
      {"steps of 256", FromSteps(0, {256}, 300)},
      {"one step of 256 among short ones", OneLongStep(70, 256, 300)},
      {"one step of 255 among short ones", OneLongStep(70, 255, 300)},
      {"blocks just within 64 KiB", FromSteps(0, {1040}, 300)},
      {"blocks just beyond 64 KiB", FromSteps(0, {1041}, 300)},
      {"a block of exactly 64 KiB less one", OneLongStep(63 + 64, 65535 - 62 * 2, 64 * 3)},
      {"steps just below the escape", FromSteps(0, {kEscape - 1}, 300)},
      {"steps at the escape", FromSteps(0, {kEscape}, 300)},
      {"steps just above the escape", FromSteps(0, {kEscape + 1}, 300)},
      {"both sides of the escape", FromSteps(5, {kEscape - 1, kEscape, 1, kEscape + 1, 2}, 400)},
      {"a long step first in a block", OneLongStep(64, kEscape, 300)},
      {"a long step last in a block", OneLongStep(126, kEscape, 300)},
      {"a long step from one block into the next", OneLongStep(127, 1ULL << 40, 300)},
      {"a long step in the unfinished block", OneLongStep(130, kEscape + 5, 150)},
      {"spans of 4 GiB and more", FromSteps(0, {1ULL << 27}, 300)},
      {"spans of 2^48 and more", FromSteps(0, {1ULL << 43}, 300)},
      {"steps near 2^32", FromSteps(1, {0xFFFFFFFFULL, 0x100000000ULL, 3}, 200)},
      {"a first position above 2^62", FromSteps(1ULL << 62, {3}, 200)},
      {"a first position above 2^63", FromSteps(1ULL << 63, {3}, 200)},
      {"the largest positions", FromSteps(~0ULL - 200 * 70, {70}, 200)},
      {"positions that fall", {FromSteps(1000000, {~0ULL - 2}, 200)}, false},
      {"all equal", FromSteps(42, {0}, 200)},
  };
  Steps random(7);
  std::vector<std::uint64_t> mixed;
  std::uint64_t pos = 0;
  for (int i = 0; i < 20000; ++i) {
    mixed.push_back(pos);
    const std::size_t kind = random.Below(100);
    pos += kind < 90 ? random.Below(200) : kind < 98 ? random.Below(2 * kEscape) : random.Below(1ULL << 34);
  }
  s.push_back({"random lengths", mixed});
  return s;
}

// Appends in batches of the given sizes, in turn; 1 is one entry at a time.
void AppendInBatches(LinePositions& index, const std::vector<std::uint64_t>& p, const std::vector<std::uint32_t>& sizes) {
  std::size_t done = 0;
  for (std::size_t k = 0; done < p.size(); ++k) {
    const std::uint32_t n = std::min<std::uint32_t>(sizes[k % sizes.size()], static_cast<std::uint32_t>(p.size() - done));
    if (n == 1) {
      ASSERT_TRUE(index.Append(p[done]));
    } else {
      ASSERT_EQ(index.Append(p.data() + done, n), n);
    }
    done += n;
  }
}

}  // namespace

TEST(LinePositions, EveryEntryIsThePlainArraysInEveryAppendShape) {
  const std::vector<std::vector<std::uint32_t>> shapes = {
      {1}, {64}, {63}, {65}, {3, 64, 61, 200}, {4096}, {1, 127, 2, 128, 129}};
  for (const Sequence& s : Sequences()) {
    for (const auto& shape : shapes) {
      LinePositions index;
      ASSERT_TRUE(index.Reserve(static_cast<std::uint32_t>(s.positions.size()) + 5));
      AppendInBatches(index, s.positions, shape);
      EXPECT_EQ(Compare(index, s.positions, s.increasing), "") << s.name << ", batches of " << shape[0] << "...";
    }
  }
}

TEST(LinePositions, EntriesAreRightWhileTheIndexGrows) {
  for (const Sequence& s : Sequences()) {
    LinePositions index;
    ASSERT_TRUE(index.Reserve(100000));
    std::vector<std::uint64_t> plain;
    for (std::uint64_t p : s.positions) {
      ASSERT_TRUE(index.Append(p));
      plain.push_back(p);
      // The newest entry, the last one sealed into a block, and the first.
      const std::uint32_t n = index.Count();
      ASSERT_EQ(n, plain.size());
      ASSERT_EQ(index.At(n - 1), plain[n - 1]) << s.name;
      if (n > 64) {
        ASSERT_EQ(index.At((n / 64) * 64 - 1), plain[(n / 64) * 64 - 1]) << s.name;
      }
      ASSERT_EQ(index.At(0), plain[0]) << s.name;
    }
  }
}

TEST(LinePositions, AFullIndexTakesNoMore) {
  // Capacities around a block's size; the entries beyond them are refused.
  for (std::uint32_t capacity : {0u, 1u, 63u, 64u, 65u, 128u, 200u}) {
    LinePositions index;
    ASSERT_TRUE(index.Reserve(capacity));
    EXPECT_EQ(index.Capacity(), capacity);
    const std::vector<std::uint64_t> p = FromSteps(0, {kEscape - 1, kEscape + 1}, capacity + 100);
    EXPECT_EQ(index.Append(p.data(), 10), std::min(capacity, 10u));
    EXPECT_EQ(index.Append(p.data() + index.Count(), capacity + 90), capacity - std::min(capacity, 10u));
    EXPECT_EQ(index.Count(), capacity);
    EXPECT_FALSE(index.Append(p[capacity]));
    EXPECT_EQ(index.Append(p.data() + capacity, 50), 0u);
    EXPECT_EQ(Compare(index, std::vector<std::uint64_t>(p.begin(), p.begin() + capacity), true), "") << capacity;
  }
}

TEST(LinePositions, ReleaseAndReserveAgainStartEmpty) {
  LinePositions index;
  EXPECT_FALSE(index.IsReserved());
  EXPECT_EQ(index.Append(5), false);
  ASSERT_TRUE(index.Reserve(1000));
  const std::vector<std::uint64_t> p = FromSteps(0, {kEscape * 3}, 300);
  ASSERT_EQ(index.Append(p.data(), 300), 300u);
  ASSERT_TRUE(index.Reserve(500));
  EXPECT_EQ(index.Count(), 0u);
  const std::vector<std::uint64_t> q = FromSteps(9, {4}, 200);
  ASSERT_EQ(index.Append(q.data(), 200), 200u);
  EXPECT_EQ(Compare(index, q, true), "");
  index.Release();
  EXPECT_FALSE(index.IsReserved());
  EXPECT_EQ(index.Count(), 0u);
}

// Blocks sealed ahead (every other one, as workers seal the segments they
// know the place of), then taken as they are among ordinary appends: the
// same entries as appending them all. A block that needs its wide form is
// refused and appended the ordinary way; none is sealed beyond the capacity.
TEST(LinePositions, BlocksSealedAheadAreTakenAsAppended) {
  constexpr std::uint32_t kBlock = LinePositions::kBlockEntries;
  for (const Sequence& s : Sequences()) {
    const auto n = static_cast<std::uint32_t>(s.positions.size());
    LinePositions index;
    ASSERT_TRUE(index.Reserve(n - n % kBlock));  // the last, unfinished block finds no room
    std::vector<bool> sealed(n / kBlock + 1, false);
    for (std::uint32_t b = 1; (b + 1) * kBlock <= n; b += 2)
      sealed[b] = index.SealAhead(b, s.positions.data() + b * kBlock);
    EXPECT_FALSE(index.SealAhead(n / kBlock, s.positions.data())) << s.name << ": beyond the capacity";
    EXPECT_EQ(index.Count(), 0u) << s.name << ": sealing ahead appends nothing";
    std::uint32_t done = 0;
    while (done < n) {
      const std::uint32_t b = done / kBlock;
      if (done % kBlock == 0 && sealed[b]) {
        ASSERT_EQ(index.AdoptSealed(1), kBlock) << s.name;
        done += kBlock;
        continue;
      }
      const std::uint32_t part = std::min(n - done, kBlock - done % kBlock);
      const std::uint32_t got = index.Append(s.positions.data() + done, part);
      done += part;
      if (got < part) break;  // the capacity
    }
    std::vector<std::uint64_t> kept(s.positions.begin(), s.positions.begin() + std::min(n, index.Capacity()));
    EXPECT_EQ(Compare(index, kept, s.increasing), "") << s.name;
    EXPECT_EQ(index.AdoptSealed(1), 0u) << s.name << ": full";
  }
}

// Where every line of a block is shorter than 256 bytes, its entries take a
// byte each and the second plane stays untouched; lines of 256 bytes and
// more need it, two bytes an entry.
TEST(LinePositions, ShortLinesTakeAboutAByteAnEntry) {
  constexpr std::uint32_t kEntries = 8 << 20;
  constexpr double kMiB = 1 << 20;
  auto resident = [](std::uint64_t step) {
    LinePositions index;
    EXPECT_TRUE(index.Reserve(kEntries));
    std::vector<std::uint64_t> batch(4096);
    std::uint64_t pos = 0;
    for (std::uint32_t done = 0; done < kEntries; done += 4096) {
      for (std::uint64_t& p : batch) p = pos += step + (pos % 7);
      EXPECT_EQ(index.Append(batch.data(), 4096), 4096u);
    }
    EXPECT_EQ(index.At(kEntries - 1), pos);
    return static_cast<double>(index.ResidentBytes()) / kMiB;
  };
  const double narrow = resident(200), wider = resident(300);
  // 80 bytes a block of 64, and pages made resident a huge page at a time.
  EXPECT_LE(narrow, kEntries * 80.0 / 64 / kMiB + 4) << "lines shorter than 256 bytes";
  EXPECT_GE(wider, kEntries * 144.0 / 64 / kMiB) << "lines of 300 bytes";
}

// A block given by its first position and its 63 steps of a byte is the
// same block as one given by its 64 positions, appended or sealed ahead;
// one whose first position the index cannot hold, or beyond the capacity,
// is refused.
TEST(LinePositions, BlocksGivenByTheirStepsAreTheSameAsByTheirPositions) {
  constexpr std::uint32_t kBlock = LinePositions::kBlockEntries;
  // The 63 steps of block b, when each is from 1 to 255.
  auto stepsOf = [](const std::vector<std::uint64_t>& p, std::uint32_t b, std::uint8_t* steps) {
    for (std::uint32_t m = 0; m + 1 < kBlock; ++m) {
      const std::uint64_t step = p[b * kBlock + m + 1] - p[b * kBlock + m];
      if (step == 0 || step > 255) return false;
      steps[m] = static_cast<std::uint8_t>(step);
    }
    return true;
  };
  for (const Sequence& s : Sequences()) {
    const auto n = static_cast<std::uint32_t>(s.positions.size());
    LinePositions index;
    ASSERT_TRUE(index.Reserve(n));
    std::uint8_t steps[kBlock];
    // Every third block sealed ahead from its steps, the others appended
    // from them where they can be.
    std::vector<bool> sealed(n / kBlock + 1, false);
    for (std::uint32_t b = 2; (b + 1) * kBlock <= n; b += 3)
      if (stepsOf(s.positions, b, steps)) sealed[b] = index.SealAheadNarrow(b, s.positions[b * kBlock], steps);
    std::uint32_t narrow = 0;
    for (std::uint32_t b = 0; b * kBlock < n; ++b) {
      const std::uint64_t* at = s.positions.data() + b * kBlock;
      const std::uint32_t part = std::min(kBlock, n - b * kBlock);
      if (sealed[b]) {
        ASSERT_EQ(index.AdoptSealed(1), kBlock) << s.name;
      } else if (part == kBlock && stepsOf(s.positions, b, steps) && index.AppendNarrow(at[0], steps) == kBlock) {
        ++narrow;
      } else {
        ASSERT_EQ(index.Append(at, part), part) << s.name;
      }
    }
    EXPECT_EQ(Compare(index, s.positions, s.increasing), "") << s.name;
    if (s.name == "lines of one character") {
      EXPECT_GT(narrow, 0u) << "the steps were used";
    }
  }
  // Refused: a first position with the index's own top bits, a block beyond
  // the capacity, and a full index.
  LinePositions index;
  ASSERT_TRUE(index.Reserve(2 * kBlock));
  std::uint8_t steps[kBlock];
  std::fill(steps, steps + kBlock, std::uint8_t{3});
  EXPECT_FALSE(index.SealAheadNarrow(0, 1ULL << 62, steps));
  EXPECT_EQ(index.AppendNarrow(1ULL << 62, steps), 0u);
  EXPECT_FALSE(index.SealAheadNarrow(2, 0, steps));
  EXPECT_EQ(index.AppendNarrow(10, steps), kBlock);
  EXPECT_EQ(index.AppendNarrow(10 + 63 * 3 + 1, steps), kBlock);
  EXPECT_EQ(index.AppendNarrow(1000, steps), 0u);
  EXPECT_EQ(index.At(kBlock - 1), 10u + 63 * 3);
  EXPECT_EQ(index.At(kBlock + 5), 10u + 63 * 3 + 1 + 5 * 3);
}
