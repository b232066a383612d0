// Searches of raw line bytes for the characters that shape a line: LF and CR.
// They run a vector of bytes at a time where the processor offers it, so
// that measuring lines costs little more than reading them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVELA_HAVE_AVX2_PATH 1
#endif

namespace orvela::textfile {

// What a search stopped at.
enum class LineControl { none, lf, cr };

struct ScanHit {
  std::size_t index;    // units before the hit; the length searched when none
  LineControl control;  // none when nothing was found
};

// 8-bit text: the first byte of p[0, n) that is 0A or 0D.
ScanHit FindLineControlByte(const unsigned char* p, std::size_t n);

// UTF-16 little-endian: the first of the units p[0, 2 * units) that is 000A
// or 000D. p needs no alignment.
ScanHit FindLineControlUnit(const unsigned char* p, std::size_t units);

// Whether any byte of p[0, n) is CR, or with high also 80 or above (in UTF-8,
// part of a longer sequence).
bool HasCrOrHighByte(const unsigned char* p, std::size_t n, bool high);

// UTF-16 little-endian: whether any of the units p[0, 2 * units) is 000D.
bool HasCrUnit(const unsigned char* p, std::size_t units);

// The LF marks of one block of 64 bytes, bit i for byte i; in UTF-16 a unit
// is marked on its first byte.
struct BlockMarks {
  std::uint64_t lf;
};

#if defined(__SSE2__)
namespace detail {
inline std::uint64_t Marks16(__m128i hit) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit)));
}
}  // namespace detail
#endif

// 8-bit text, the 64 bytes at p.
inline BlockMarks MarkBlockBytes(const unsigned char* p) {
  BlockMarks m{0};
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m.lf |= detail::Marks16(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A))) << (16 * k);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    if (c == 0x0A) m.lf |= std::uint64_t{1} << i;
  }
#endif
  return m;
}

// UTF-16 little-endian, the 32 units at p.
inline BlockMarks MarkBlockUnits(const unsigned char* p) {
  BlockMarks m{0};
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m.lf |= detail::Marks16(_mm_cmpeq_epi16(v, _mm_set1_epi16(0x000A))) << (16 * k);
  }
  m.lf &= 0x5555555555555555ULL;  // one bit per unit, on its first byte
#else
  for (int i = 0; i < 64; i += 2) {
    const unsigned u = p[i] | (p[i + 1] << 8);
    if (u == 0x000A) m.lf |= std::uint64_t{1} << i;
  }
#endif
  return m;
}

namespace detail {
inline std::atomic<bool> sixteenByteVectorsOnly{false};
}  // namespace detail

// Holds the searches to the 16-byte path, as on a processor without AVX2, so
// that tests can compare both paths on one machine.
inline void UseSixteenByteVectorsOnly(bool only) { detail::sixteenByteVectorsOnly.store(only); }

namespace detail {
inline std::atomic<bool> noSixtyFourByteVectors{false};
}  // namespace detail

// Holds the block marks to the 32-byte path, as on a processor without
// AVX-512, so that tests can compare that path too on one that has it.
inline void UseAtMostThirtyTwoByteVectors(bool atMost) { detail::noSixtyFourByteVectors.store(atMost); }

#if defined(ORVELA_HAVE_AVX2_PATH)
namespace detail {
[[gnu::target("avx2")]] inline std::uint64_t Marks32(__m256i hit) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit)));
}
}  // namespace detail

// The same marks with 32-byte vectors, for processors that have AVX2 (ask
// HaveAvx2 first).
[[gnu::target("avx2")]] inline BlockMarks MarkBlockBytesAvx2(const unsigned char* p) {
  BlockMarks m{0};
  for (int k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    m.lf |= detail::Marks32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0A))) << (32 * k);
  }
  return m;
}

[[gnu::target("avx2")]] inline BlockMarks MarkBlockUnitsAvx2(const unsigned char* p) {
  BlockMarks m{0};
  for (int k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    m.lf |= detail::Marks32(_mm256_cmpeq_epi16(v, _mm256_set1_epi16(0x000A))) << (32 * k);
  }
  m.lf &= 0x5555555555555555ULL;
  return m;
}

// AVX2 and the bit instructions that come with it on every processor that has it.
inline bool HaveAvx2() {
  static const bool have =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("popcnt");
  return have && !detail::sixteenByteVectorsOnly.load(std::memory_order_relaxed);
}

// One 64-byte compare gives a block's marks as a mask: 8-bit text.
[[gnu::target("avx512f,avx512bw")]] inline BlockMarks MarkBlockBytesAvx512(const unsigned char* p) {
  const __m512i v = _mm512_loadu_si512(p);
  return {static_cast<std::uint64_t>(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x0A)))};
}

// UTF-16: one bit per unit, spread onto the units' first bytes.
[[gnu::target("avx512f,avx512bw,bmi2")]] inline BlockMarks MarkBlockUnitsAvx512(const unsigned char* p) {
  const __m512i v = _mm512_loadu_si512(p);
  const std::uint32_t units = static_cast<std::uint32_t>(_mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(0x000A)));
  return {_pdep_u64(units, 0x5555555555555555ULL)};
}

// AVX-512 with byte compares, on top of what HaveAvx2 asks.
inline bool HaveAvx512() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return have && HaveAvx2() && !detail::noSixtyFourByteVectors.load(std::memory_order_relaxed);
}
#endif

}  // namespace orvela::textfile
