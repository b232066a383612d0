#include "textfile/line_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvela::textfile {

namespace {

LineControl ClassifyByte(unsigned char c) {
  switch (c) {
    case 0x0A: return LineControl::lf;
    case 0x0D: return LineControl::cr;
    default: return LineControl::none;
  }
}

LineControl ClassifyUnit(unsigned u) {
  switch (u) {
    case 0x000A: return LineControl::lf;
    case 0x000D: return LineControl::cr;
    default: return LineControl::none;
  }
}

unsigned UnitAt(const unsigned char* p, std::size_t i) { return p[2 * i] | (p[2 * i + 1] << 8); }

ScanHit ByteHit(const unsigned char* p, std::size_t i) { return {i, ClassifyByte(p[i])}; }

#if defined(__SSE2__)

// A mask of the bytes of the 16 at p that are LF or CR.
inline unsigned ControlMask(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D)));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

inline unsigned CrOrHighMask(const unsigned char* p, bool high) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D))));
  if (high) mask |= static_cast<unsigned>(_mm_movemask_epi8(v));
  return mask;
}

inline unsigned CrUnitMask(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(0x000D))));
}

// Two mask bits per unit of the 8 units at p.
inline unsigned UnitControlMask(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit =
      _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(0x000A)), _mm_cmpeq_epi16(v, _mm_set1_epi16(0x000D)));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// The first position of p[0, n) whose 16-byte mask (from maskAt) has a bit,
// or n. Four vectors a round while the bytes last, then one, then a last
// vector that overlaps the ones before it, so no byte is looked at one by one
// unless fewer than 16 bytes are searched.
template <class MaskAt>
std::size_t FirstMarked(const unsigned char* p, std::size_t n, MaskAt maskAt) {
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const unsigned m0 = maskAt(p + i), m1 = maskAt(p + i + 16), m2 = maskAt(p + i + 32),
                   m3 = maskAt(p + i + 48);
    if ((m0 | m1 | m2 | m3) == 0) continue;
    if (m0) return i + static_cast<std::size_t>(__builtin_ctz(m0));
    if (m1) return i + 16 + static_cast<std::size_t>(__builtin_ctz(m1));
    if (m2) return i + 32 + static_cast<std::size_t>(__builtin_ctz(m2));
    return i + 48 + static_cast<std::size_t>(__builtin_ctz(m3));
  }
  for (; i + 16 <= n; i += 16) {
    if (const unsigned m = maskAt(p + i)) return i + static_cast<std::size_t>(__builtin_ctz(m));
  }
  if (i < n && n >= 16) {
    const std::size_t last = n - 16;
    // Bytes below i were searched already and held nothing.
    if (const unsigned m = maskAt(p + last)) return last + static_cast<std::size_t>(__builtin_ctz(m));
    return n;
  }
  return i < n ? static_cast<std::size_t>(-1) : n;  // fewer than 16 bytes: the caller looks
}

#endif

#if defined(ORVELA_HAVE_AVX2_PATH)
#define ORVELA_AVX512_SCAN gnu::target("avx512f,avx512bw,bmi,bmi2")

// The marks of one vector of 64 bytes, one bit per element (a byte, or a
// UTF-16 unit of kElement 2): CR, and LF or (bytes only) 80 and above where
// asked.
template <std::size_t kSize, bool kLf, bool kHigh>
struct ControlMarks {
  static constexpr std::size_t kElement = kSize;
  [[ORVELA_AVX512_SCAN]] static std::uint64_t Mask(__m512i v) {
    if constexpr (kSize == 2) {
      std::uint64_t m = _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(0x000D));
      if constexpr (kLf) m |= _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(0x000A));
      return m;
    } else {
      std::uint64_t m = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x0D));
      if constexpr (kLf) m |= _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x0A));
      if constexpr (kHigh) m |= _mm512_movepi8_mask(v);
      return m;
    }
  }
};
using LfOrCrBytes = ControlMarks<1, true, false>;
using CrBytes = ControlMarks<1, false, false>;
using CrOrHighBytes = ControlMarks<1, false, true>;
using LfOrCrUnits = ControlMarks<2, true, false>;
using CrUnits = ControlMarks<2, false, false>;

// The first of the n elements at p that Marks marks, or n: a vector of 64
// bytes at a time, the last one loaded masked, so that no byte beyond the
// n elements is read.
template <class Marks>
[[ORVELA_AVX512_SCAN]] std::size_t FirstMarked64(const unsigned char* p, std::size_t n) {
  constexpr std::size_t kPer = 64 / Marks::kElement;
  std::size_t i = 0;
  for (; i + kPer <= n; i += kPer) {
    const std::uint64_t m = Marks::Mask(_mm512_loadu_si512(p + i * Marks::kElement));
    if (m != 0) return i + _tzcnt_u64(m);
  }
  if (i == n) return n;
  const std::size_t bytes = (n - i) * Marks::kElement;
  const __m512i v = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ULL, static_cast<unsigned>(bytes)), p + i * Marks::kElement);
  const std::uint64_t m = Marks::Mask(v) & _bzhi_u64(~0ULL, static_cast<unsigned>(n - i));
  return m != 0 ? i + _tzcnt_u64(m) : n;
}
#endif

}  // namespace

ScanHit FindLineControlByte(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (HaveAvx512()) {
    const std::size_t at = FirstMarked64<LfOrCrBytes>(p, n);
    return at < n ? ByteHit(p, at) : ScanHit{n, LineControl::none};
  }
#endif
#if defined(__SSE2__)
  const std::size_t at = FirstMarked(p, n, [](const unsigned char* q) { return ControlMask(q); });
  if (at != static_cast<std::size_t>(-1)) return at < n ? ByteHit(p, at) : ScanHit{n, LineControl::none};
#endif
  for (; i < n; ++i) {
    const LineControl c = ClassifyByte(p[i]);
    if (c != LineControl::none) return {i, c};
  }
  return {n, LineControl::none};
}

ScanHit FindLineControlUnit(const unsigned char* p, std::size_t units) {
  std::size_t i = 0;
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (HaveAvx512()) {
    const std::size_t at = FirstMarked64<LfOrCrUnits>(p, units);
    return at < units ? ScanHit{at, ClassifyUnit(UnitAt(p, at))} : ScanHit{units, LineControl::none};
  }
#endif
#if defined(__SSE2__)
  const std::size_t n = units * 2;
  const std::size_t at = FirstMarked(p, n, [](const unsigned char* q) { return UnitControlMask(q); });
  // Every vector starts at an even byte, so a mark falls on a unit's first byte.
  if (at != static_cast<std::size_t>(-1))
    return at < n ? ScanHit{at / 2, ClassifyUnit(UnitAt(p, at / 2))} : ScanHit{units, LineControl::none};
#endif
  for (; i < units; ++i) {
    const LineControl c = ClassifyUnit(UnitAt(p, i));
    if (c != LineControl::none) return {i, c};
  }
  return {units, LineControl::none};
}

bool HasCrOrHighByte(const unsigned char* p, std::size_t n, bool high) {
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (HaveAvx512()) return (high ? FirstMarked64<CrOrHighBytes>(p, n) : FirstMarked64<CrBytes>(p, n)) < n;
#endif
#if defined(__SSE2__)
  if (n >= 16) {
    return FirstMarked(p, n, [high](const unsigned char* q) { return CrOrHighMask(q, high); }) < n;
  }
#endif
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == 0x0D || (high && p[i] >= 0x80)) return true;
  return false;
}

bool HasCrUnit(const unsigned char* p, std::size_t units) {
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (HaveAvx512()) return FirstMarked64<CrUnits>(p, units) < units;
#endif
#if defined(__SSE2__)
  // Every vector starts at an even byte, so a mark falls on a unit's first byte.
  if (units >= 8) return FirstMarked(p, units * 2, [](const unsigned char* q) { return CrUnitMask(q); }) < units * 2;
#endif
  for (std::size_t i = 0; i < units; ++i)
    if (UnitAt(p, i) == 0x000D) return true;
  return false;
}

}  // namespace orvela::textfile
