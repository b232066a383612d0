// The vector loop of RawNeedle's scan, once per vector width: the AVX2 form
// lives in a file of its own that is compiled for AVX2, and is only called
// where the processor has it.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "search/raw_needle.h"

namespace orvela::search {

struct ProbeBytes {
  std::size_t unit;
  std::size_t offset1;
  const unsigned char* bytes1;  // 4 values
  std::size_t offset2;
  const unsigned char* bytes2;
};

// The first event at a start in [from, last], looking only at whole blocks;
// {none, s} with s the first start it did not look at.
RawNeedle::Event ScanBlocksSse2(const unsigned char* p, std::size_t from, std::size_t last, std::uint64_t base,
                                const ProbeBytes& probes);
RawNeedle::Event ScanBlocksAvx2(const unsigned char* p, std::size_t from, std::size_t last, std::uint64_t base,
                                const ProbeBytes& probes);

// The loop for a vector type W (see scan_blocks_*.cpp).
template <typename W>
inline RawNeedle::Event ScanBlocksWith(const unsigned char* p, std::size_t from, std::size_t last,
                                       std::uint64_t base, const ProbeBytes& pr) {
  using V = typename W::V;
  const V a0 = W::Set(pr.bytes1[0]), a1 = W::Set(pr.bytes1[1]), a2 = W::Set(pr.bytes1[2]), a3 = W::Set(pr.bytes1[3]);
  const V b0 = W::Set(pr.bytes2[0]), b1 = W::Set(pr.bytes2[1]), b2 = W::Set(pr.bytes2[2]), b3 = W::Set(pr.bytes2[3]);
  const std::size_t unit = pr.unit;
  std::size_t s = from;
  if (unit == 2 && (base + s) % 2 != 0) ++s;  // the lanes of units start on a unit
  while (s + W::kWidth - 1 <= last) {
    const V v1 = W::Load(p + s + pr.offset1);
    const V v2 = W::Load(p + s + pr.offset2);
    const V m1 = W::Or(W::Or(W::Eq(v1, a0), W::Eq(v1, a1)), W::Or(W::Eq(v1, a2), W::Eq(v1, a3)));
    const V m2 = W::Or(W::Or(W::Eq(v2, b0), W::Eq(v2, b1)), W::Or(W::Eq(v2, b2), W::Eq(v2, b3)));
    std::uint64_t candidates = W::Mask(W::And(m1, m2));
    const V here = W::Load(p + s);
    const V next = W::Load(p + s + unit);
    std::uint64_t irregular;
    if (unit == 2) {
      const V cr = W::Eq16(here, W::Set16(0x0D));
      const V lf = W::Eq16(next, W::Set16(0x0A));
      irregular = W::Mask(W::AndNot(lf, cr)) & 0x5555555555555555ULL;
      candidates &= 0x5555555555555555ULL;
    } else {
      const V cr = W::Eq(here, W::Set(0x0D));
      const V lf = W::Eq(next, W::Set(0x0A));
      irregular = W::Mask(W::AndNot(lf, cr));
    }
    const std::uint64_t any = candidates | irregular;
    if (any != 0) {
      const int i = std::countr_zero(any);
      const bool odd = (irregular >> i) & 1;
      return {odd ? RawNeedle::Stop::irregular : RawNeedle::Stop::candidate, s + static_cast<std::size_t>(i)};
    }
    s += W::kWidth;
  }
  return {RawNeedle::Stop::none, s};
}

}  // namespace orvela::search
