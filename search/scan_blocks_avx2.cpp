// The 32-byte vector loop. This file is compiled for AVX2; it is called only
// where the processor has it.
#include "search/scan_blocks.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace orvela::search {

#if defined(__AVX2__)
namespace {
// Supplies the vector operations ScanBlocksWith calls. Eq fills each matching byte with ones and
// the others with zeros, so results can be joined with Or and And before Mask turns them into
// bits.
struct Avx2 {
  using V = __m256i;
  static constexpr std::size_t kWidth = 32;
  // The unaligned load is needed because p plus a start and a probe offset can be any address.
  static V Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static V Set(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static V Set16(unsigned short u) { return _mm256_set1_epi16(static_cast<short>(u)); }
  static V Eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V Eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
  // Without the cast to 32 bits, a match in byte 31 makes the int negative and widening would also
  // set bits 32 to 63.
  static std::uint64_t Mask(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};
}  // namespace
#endif

RawNeedle::Event ScanBlocksAvx2(const unsigned char* p, std::size_t from, std::size_t last, std::uint64_t base,
                                const ProbeBytes& probes) {
#if defined(__AVX2__)
  return ScanBlocksWith<Avx2>(p, from, last, base, probes);
#else
  return ScanBlocksSse2(p, from, last, base, probes);
#endif
}

}  // namespace orvela::search
