// The 16-byte vector loop, or place by place where there are no vectors.
#include "search/scan_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvela::search {

#if defined(__SSE2__)
namespace {
struct Sse2 {
  using V = __m128i;
  // Has to equal the byte size of V, as the loop steps by it. From 0 with last = 20, one block
  // covers starts 0 to 15, then 16 + 15 > 20 ends the loop at 16.
  static constexpr std::size_t kWidth = 16;
  static V Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static V Set(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static V Set16(unsigned short u) { return _mm_set1_epi16(static_cast<short>(u)); }
  static V Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  // A matching unit sets both its bytes, so a hit at bytes 4 and 5 gives mask bits 4 and 5; the
  // loop's 0x5555... mask keeps bit 4, the unit's start.
  static V Eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static std::uint64_t Mask(V v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};
}  // namespace
#endif

RawNeedle::Event ScanBlocksSse2(const unsigned char* p, std::size_t from, std::size_t last, std::uint64_t base,
                                const ProbeBytes& probes) {
#if defined(__SSE2__)
  return ScanBlocksWith<Sse2>(p, from, last, base, probes);
#else
  (void)p, (void)last, (void)base, (void)probes;
  // Reports from as the first start not looked at, which leaves the entire range to the caller.
  return {RawNeedle::Stop::none, from};
#endif
}

}  // namespace orvela::search
