/*
 * Packs growing 64-bit positions into one-byte steps, or nine bytes where a step does not fit, and
 * finds them again through marks kept at the start of each run. Add first writes a whole batch as
 * single bytes past the used part, and goes run by run when some step does not fit; both ways set
 * the marks. Readers begin at a mark: At and SingleByteRun sum the bytes of a run that is all
 * single bytes, while the other lookups go entry by entry through Walk and Next. Reserve or Place
 * must come before Add, and either one empties the object.
 */
#include "viewer/entry_steps.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textfile/line_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvela::viewer {

namespace {

// The sum of bytes[0, k), k below 64.
std::uint64_t SumOfBytes(const std::uint8_t* bytes, std::uint32_t k) {
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128();
  std::uint32_t m = 0;
  // The sum of absolute differences against zero adds each 8 bytes into a 64-bit half, so no byte
  // lane can overflow. With k = 35, two rounds take 32 bytes and the loop below adds the last 3.
  for (; m + 16 <= k; m += 16)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + m)),
                                          _mm_setzero_si128()));
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  std::uint64_t total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
  for (; m < k; ++m) total += bytes[m];
  return total;
#else
  std::uint64_t total = 0;
  for (std::uint32_t m = 0; m < k; ++m) total += bytes[m];
  return total;
#endif
}

// Writes the steps of positions[0, n) from prev, a byte each, and whether
// each was one: from 1 to 255. The steps and the steps less one, OR'ed
// together, have a bit above the low byte set when one is 0 or 256 or more.
bool WriteSingleBytes(const std::uint64_t* positions, std::uint32_t n, std::uint64_t prev, std::uint8_t* out) {
  std::uint64_t steps = 0, less = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint64_t p = positions[k];
    const std::uint64_t step = p - prev;
    // A step of 0 shows only in less, where 0 - 1 wraps to all ones; 255 gives 255 and 254, which
    // leave the upper bits clear. All n bytes are written whatever the result, so on false the
    // caller must write them anew.
    steps |= step;
    less |= step - 1;
    out[k] = static_cast<std::uint8_t>(step);
    prev = p;
  }
  return ((steps | less) >> 8) == 0;
}

#if defined(ORVELA_HAVE_AVX2_PATH)
// The same sixteen steps at a time: four vectors of four, their low 32 bits
// gathered, then packed to 16 and to 8 bits.
[[gnu::target("avx2")]] bool WriteSingleBytesAvx2(const std::uint64_t* positions, std::uint32_t n,
                                                  std::uint64_t prev, std::uint8_t* out) {
  // The first step needs prev and is done by itself, so a full vector round takes at least 17
  // entries.
  if (n <= 16) return WriteSingleBytes(positions, n, prev, out);
  const std::uint64_t step = positions[0] - prev;
  std::uint64_t wide = (step | (step - 1)) >> 8;
  out[0] = static_cast<std::uint8_t>(step);
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  __m256i acc = _mm256_setzero_si256();
  std::uint32_t k = 1;
  for (; k + 16 <= n; k += 16) {
    __m128i q[4];
    for (int j = 0; j < 4; ++j) {
      const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + k + 4 * j));
      // The same positions one entry back; starting at k = 1 keeps this load inside the array.
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + k - 1 + 4 * j));
      const __m256i d = _mm256_sub_epi64(at, before);
      acc = _mm256_or_si256(acc, _mm256_or_si256(d, _mm256_sub_epi64(d, one)));
      q[j] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(d, lowHalves));
    }
    // Both packs saturate, which leaves 1 to 255 unchanged. A larger step may be stored wrongly
    // here, but acc has already recorded it and the result will be false.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
  }
  const __m256i high = _mm256_srli_epi64(acc, 8);
  const __m128i h = _mm_or_si128(_mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
  wide |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(h, _mm_unpackhi_epi64(h, h))));
  return WriteSingleBytes(positions + k, n - k, positions[k - 1], out + k) && wide == 0;
}
#endif

bool WriteSteps(const std::uint64_t* positions, std::uint32_t n, std::uint64_t prev, std::uint8_t* out) {
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (orvela::textfile::HaveAvx2()) return WriteSingleBytesAvx2(positions, n, prev, out);
#endif
  return WriteSingleBytes(positions, n, prev, out);
}

// Offsets are kept in 32 bits; and one entry always fits.
std::size_t StepBytes(std::size_t bytes) {
  if (bytes > 0xFFFFFFFFu) throw std::bad_alloc();
  return std::max(bytes, EntrySteps::kMostBytesAnEntry);
}

// One more than the full runs, so a partial run has its mark: 130 entries give 3, and 0 entries
// still give 1.
std::size_t Runs(std::uint32_t entries) { return entries / EntrySteps::kRun + 1; }

}  // namespace

std::size_t EntrySteps::StorageBytes(std::uint32_t entries, std::size_t bytes) {
  // The runs' positions, their offsets (rounded up to 8 bytes), the steps.
  const std::size_t runs = Runs(entries);
  // For 130 entries: 24 bytes of positions, 12 of offsets rounded up to 16, and the steps from
  // byte 40 on.
  return runs * sizeof(std::uint64_t) + (runs * sizeof(std::uint32_t) + 7) / 8 * 8 + StepBytes(bytes);
}

void EntrySteps::Reserve(std::uint32_t entries, std::size_t bytes) {
  // Allocated as 64-bit words so that the positions at the front are aligned.
  m_own.reset(new std::uint64_t[(StorageBytes(entries, bytes) + 7) / 8]);
  Place(entries, bytes, m_own.get());
}

void EntrySteps::Place(std::uint32_t entries, std::size_t bytes, void* storage) {
  const std::size_t runs = Runs(entries);
  auto* at = static_cast<unsigned char*>(storage);
  m_runPos = reinterpret_cast<std::uint64_t*>(at);
  m_runAt = reinterpret_cast<std::uint32_t*>(at + runs * sizeof(std::uint64_t));
  m_bytes = at + runs * sizeof(std::uint64_t) + (runs * sizeof(std::uint32_t) + 7) / 8 * 8;
  m_capacity = std::max<std::uint32_t>(entries, 1);
  m_byteCapacity = StepBytes(bytes);
  Clear();
}

std::uint32_t EntrySteps::Room() const {
  // Counts each entry at its largest, so 100 free bytes give 11 even if single-byte steps would
  // let more in.
  const std::size_t byBytes = (m_byteCapacity - m_used) / kMostBytesAnEntry;
  return static_cast<std::uint32_t>(std::min<std::size_t>(m_capacity - m_count, byBytes));
}

void EntrySteps::Add(const std::uint64_t* positions, std::uint32_t n) {
  if (n == 0) return;
  // Most batches are single bytes throughout: written so at once, their
  // runs' starts marked after.
  if (WriteSteps(positions, n, m_last, m_bytes + m_used)) {
    // The first entry of the batch that starts a run: with 100 entries held, i is 28, which is
    // entry 128.
    for (std::uint32_t i = (kRun - m_count % kRun) % kRun; i < n; i += kRun) {
      m_runPos[(m_count + i) / kRun] = positions[i];
      m_runAt[(m_count + i) / kRun] = static_cast<std::uint32_t>(m_used + i);
    }
    m_used += n;
    m_count += n;
    m_last = positions[n - 1];
    return;
  }
  // Else run by run, each as single bytes where it can be.
  while (n > 0) {
    if (m_count % kRun == 0) {
      m_runPos[m_count / kRun] = positions[0];
      m_runAt[m_count / kRun] = static_cast<std::uint32_t>(m_used);
    }
    // Stops at the run's end, so a step that does not fit costs the other runs of the batch
    // nothing.
    const std::uint32_t part = std::min(n, kRun - m_count % kRun);
    if (WriteSingleBytes(positions, part, m_last, m_bytes + m_used)) {
      m_used += part;
    } else {
      std::uint64_t prev = m_last;
      for (std::uint32_t k = 0; k < part; ++k) {
        const std::uint64_t step = positions[k] - prev;
        // The unsigned subtraction takes 1 to 255 in one test, as 0 wraps to the largest value. A
        // very first position of 0 is such a step from m_last = 0 and takes the long form.
        if (step - 1 < 255) {
          m_bytes[m_used++] = static_cast<std::uint8_t>(step);
        } else {
          m_bytes[m_used++] = 0;
          std::memcpy(m_bytes + m_used, &positions[k], sizeof(std::uint64_t));
          m_used += sizeof(std::uint64_t);
        }
        prev = positions[k];
      }
    }
    m_last = positions[part - 1];
    m_count += part;
    positions += part;
    n -= part;
  }
}

bool EntrySteps::RunIsSingleBytes(std::uint32_t r, const Published& p) const {
  const std::uint32_t first = r * kRun;
  const std::uint32_t n = std::min(kRun, p.count - first);
  // An entry takes at least one byte, so a run as long in bytes as in entries has no long form;
  // one long entry among 64 makes it 72. The next run's mark is read only when the published count
  // reaches into that run.
  const std::size_t end = first + kRun < p.count ? m_runAt[r + 1] : p.bytes;
  return end - m_runAt[r] == n;
}

void EntrySteps::Next(std::uint32_t i, std::uint64_t& pos, std::size_t& at) const {
  if (i % kRun == 0) {
    // A run's first entry: its position is kept aside, its step skipped.
    at = m_runAt[i / kRun];
    pos = m_runPos[i / kRun];
    // This byte holds the step from the previous run's last entry, or the zero of a long form, so
    // 1 or 9 bytes are passed over.
    at += m_bytes[at] != 0 ? 1 : 1 + sizeof(std::uint64_t);
  } else if (const std::uint8_t step = m_bytes[at]; step != 0) {
    pos += step;
    ++at;
  } else {
    std::memcpy(&pos, m_bytes + at + 1, sizeof pos);
    at += 1 + sizeof(std::uint64_t);
  }
}

std::size_t EntrySteps::Walk(std::uint32_t i, std::uint64_t& pos) const {
  std::size_t at = 0;
  // Starts on a run's first entry, where Next sets both pos and at, so their values before do not
  // matter.
  for (std::uint32_t k = i / kRun * kRun; k <= i; ++k) Next(k, pos, at);
  return at;
}

std::uint64_t EntrySteps::At(std::uint32_t i, const Published& p) const {
  const std::uint32_t r = i / kRun;
  // The sum starts after the run's first byte, whose step m_runPos already includes: entry 130 is
  // m_runPos[2] plus two bytes.
  if (RunIsSingleBytes(r, p)) return m_runPos[r] + SumOfBytes(m_bytes + m_runAt[r] + 1, i % kRun);
  std::uint64_t pos = 0;
  Walk(i, pos);
  return pos;
}

void EntrySteps::Decode(std::uint32_t i, std::uint32_t n, std::uint64_t* out) const {
  if (n == 0) return;
  std::uint64_t pos = 0;
  std::size_t at = Walk(i, pos);
  out[0] = pos;
  for (std::uint32_t k = 1; k < n; ++k) {
    Next(i + k, pos, at);
    out[k] = pos;
  }
}

std::uint32_t EntrySteps::FirstAtOrBeyond(std::uint32_t from, std::uint32_t to, std::uint64_t limit) const {
  if (from >= to) return to;
  // The last run that starts at or before from and below limit, by halves;
  // then entry by entry.
  std::uint32_t lo = from / kRun, hi = (to - 1) / kRun + 1;
  // Run hi starts at or beyond limit, or lies past the range. With runs starting at 0, 900 and
  // 2000, from 10, to 192 and limit 1500, lo ends at 1 and the walk begins at entry 64.
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (m_runPos[mid] < limit)
      lo = mid;
    else
      hi = mid;
  }
  std::uint32_t i = std::max(from, lo * kRun);
  std::uint64_t pos = 0;
  std::size_t at = Walk(i, pos);
  for (;;) {
    if (pos >= limit) return i;
    // Tested before Next, so that no entry at to or beyond is read.
    if (++i >= to) return to;
    Next(i, pos, at);
  }
}

bool EntrySteps::SingleByteRun(std::uint32_t i, const Published& p, std::uint64_t& first,
                               const std::uint8_t*& steps) const {
  if (i + kRun > p.count) return false;
  const std::uint32_t r = i / kRun;
  const std::uint32_t k = i % kRun;
  // The run the entries begin in, and the next one where they reach into it.
  if (!RunIsSingleBytes(r, p) || (k != 0 && !RunIsSingleBytes(r + 1, p))) return false;
  const std::uint8_t* run = m_bytes + m_runAt[r];
  first = m_runPos[r] + SumOfBytes(run + 1, k);
  // Runs lie back to back, so the 63 steps are contiguous even across a run's start. For i = 100,
  // k is 36: bytes 1 to 36 lead to entry 100, and the steps are bytes 37 to 99, the last 36 of
  // them in the next run.
  steps = run + k + 1;
  return true;
}

}  // namespace orvela::viewer
