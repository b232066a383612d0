/*
 * Packs file positions into fixed blocks and reads them back by index or by value. Append gathers
 * entries in m_tail and hands each full block to Seal, which tries the compact forms of SealRecord
 * and falls back on SealWide. Readers pick their decoding from the top two bits of the record's
 * first field. Records written ahead of time stay invisible until AdoptSealed raises
 * m_sealedBlocks, the count that every lookup goes by. Reserve must have succeeded before anything
 * can be added.
 */
#include "viewer/line_positions.h"

#include <algorithm>
#include <cstring>

#include "platform/heap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvela::viewer {

LinePositions::~LinePositions() { Release(); }

void LinePositions::Release() {
  orvela::platform::HeapRelease(m_block);
  m_block = nullptr;
  m_blockBytes = 0;
  m_records = nullptr;
  m_high = nullptr;
  m_overflow = nullptr;
  m_overflowUsed = 0;
  m_capacity = 0;
  m_sealedBlocks = 0;
  m_tailCount = 0;
}

bool LinePositions::Reserve(std::uint32_t capacity) {
  // Dropped before the new request, so the old entries are gone even when the allocation fails.
  Release();
  // The last, unfinished block lives in m_tail, so only whole blocks need room.
  const std::size_t blocks = capacity / kBlockEntries;
  // 80 + 64 + 376 = 520 bytes a block. A capacity of 1000 gives 15 blocks, 7800 bytes, and the 40
  // entries left over stay in m_tail.
  const std::size_t bytes = blocks * (sizeof(Record) + kBlockEntries + kOverflowBytes);
  // Never nothing, so that a capacity of 0 is a reservation too.
  void* block = orvela::platform::HeapAllocate(bytes > 0 ? bytes : 1);
  if (!block) return false;
  m_block = block;
  m_blockBytes = bytes;
  m_capacity = capacity;
  m_records = static_cast<Record*>(block);
  m_high = static_cast<std::uint8_t*>(block) + blocks * sizeof(Record);
  m_overflow = m_high + blocks * kBlockEntries;
  return true;
}

std::size_t LinePositions::ResidentBytes() const {
  return orvela::platform::ResidentBytes(m_block, m_blockBytes) + sizeof *this;
}

std::uint64_t LinePositions::SumOfBytes(const std::uint8_t* bytes, std::uint32_t k) {
#if defined(__SSE2__)
  // All four vectors of the block, the bytes from k on masked off: no
  // branch on k.
  const __m128i limit = _mm_set1_epi8(static_cast<char>(k));
  const __m128i zero = _mm_setzero_si128();
  const __m128i sixteen = _mm_set1_epi8(16);
  __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i sum = zero;
  for (int q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q));
    const __m128i kept = _mm_and_si128(v, _mm_cmplt_epi8(index, limit));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(kept, zero));
    index = _mm_add_epi8(index, sixteen);
  }
  // The sums of absolute differences leave one total in each 64-bit half; this joins them.
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
#else
  std::uint64_t sum = 0;
  for (std::uint32_t m = 0; m < k; ++m) sum += bytes[m];
  return sum;
#endif
}

// Treats the three areas as one run of bytes: 0 to 71 in the record, 72 to 135 in the high plane's
// row, the rest in the overflow. It goes byte by byte because a value can straddle two areas: at
// width 6, entry 11 starts at byte 68, with four bytes in the record and two in the row.
std::uint64_t LinePositions::LoadWide(std::uint32_t block, std::size_t at, std::size_t width) const {
  const Record& r = m_records[block];
  const unsigned char* rest = m_overflow + (r.first & 0x00FFFFFFFFFFFFFFULL);
  const std::uint8_t* high = HighOf(block);
  const auto* inRecord = reinterpret_cast<const unsigned char*>(&r) + 8;
  unsigned char bytes[8] = {};
  for (std::size_t b = 0; b < width; ++b) {
    const std::size_t where = at + b;
    bytes[b] = where < kInRecordBytes ? inRecord[where]
               : where < kPlanesBytes ? high[where - kInRecordBytes]
                                      : rest[where - kPlanesBytes];
  }
  std::uint64_t v = 0;
  std::memcpy(&v, bytes, sizeof v);  // little-endian: the low bytes first
  return v;
}

std::uint64_t LinePositions::StepOf(std::uint32_t block, std::uint32_t m) const {
  const Record& r = m_records[block];
  // Narrow blocks never write their row of the high plane, so it must not be read for them.
  if ((r.first & kForm) == kNarrow) return r.low[m];
  return r.low[m] + (std::uint64_t{HighOf(block)[m]} << 8);
}

// The forms that At does not add up itself: 16-bit steps and wide blocks.
std::uint64_t LinePositions::SlowAt(std::uint32_t block, std::uint32_t k) const {
  const Record& r = m_records[block];
  if ((r.first & kForm) == kSteps)
    return (r.first & ~kForm) + SumOfBytes(r.low, k) + (SumOfBytes(HighOf(block), k) << 8);
  // Bits 56 to 59 hold 4, 6 or 8; the mask drops the form bits above them.
  const std::size_t width = (r.first >> 56) & 15;
  const std::uint64_t first = LoadWide(block, 0, 8);
  // Entry 0 has no stored offset, and k - 1 would wrap for it.
  return k == 0 ? first : first + LoadWide(block, 8 + (k - 1) * width, width);
}

std::uint64_t LinePositions::FirstOf(std::uint32_t block) const {
  const Record& r = m_records[block];
  // In a wide block this field holds the width and the overflow offset; the position itself lies
  // in the block's bytes.
  if ((r.first & kForm) != kWide) return r.first & ~kForm;
  return LoadWide(block, 0, 8);
}

// In each attempt big collects the bits that do not fit, beginning with the first position's top
// two, which the form needs for itself. A decreasing step wraps to a huge number and so fails the
// step forms as well.
bool LinePositions::SealRecord(std::uint32_t block, const std::uint64_t* positions) {
  Record& r = m_records[block];
  const std::uint64_t first = positions[0];
  // Each form is written first and checked after, so that the loops have no
  // branch; the narrowest first, which leaves the high plane untouched.
  // Steps of less than 256:
  std::uint64_t big = first & kForm;
  for (std::uint32_t m = 0; m + 1 < kBlockEntries; ++m) {
    const std::uint64_t step = positions[m + 1] - positions[m];
    big |= step >> 8;
    r.low[m] = static_cast<std::uint8_t>(step);
  }
  r.low[kBlockEntries - 1] = 0;  // never added, but never left undefined
  if (big == 0) {
    // At most 48 steps of 255: within 16 bits.
    for (std::uint32_t j = 0; j < kBlockEntries / kMarkEvery; ++j)
      r.marks[j] = static_cast<std::uint16_t>(positions[j * kMarkEvery] - first);
    r.first = first | kNarrow;
    return true;
  }
  std::uint8_t* high = HighOf(block);
  // Offsets within 64 KiB of the first.
  big = first & kForm;
  // One line of 300 bytes among shorter ones ends up here: the offsets reach at most 300 + 62 *
  // 255 = 16110.
  for (std::uint32_t m = 0; m < kBlockEntries; ++m) {
    const std::uint64_t offset = positions[m] - first;
    big |= offset >> 16;
    r.low[m] = static_cast<std::uint8_t>(offset);
    high[m] = static_cast<std::uint8_t>(offset >> 8);
  }
  if (big == 0) {
    r.first = first;
    return true;
  }
  // Steps of less than 64 KiB each.
  big = first & kForm;
  for (std::uint32_t m = 0; m + 1 < kBlockEntries; ++m) {
    const std::uint64_t step = positions[m + 1] - positions[m];
    big |= step >> 16;
    r.low[m] = static_cast<std::uint8_t>(step);
    high[m] = static_cast<std::uint8_t>(step >> 8);
  }
  r.low[kBlockEntries - 1] = high[kBlockEntries - 1] = 0;
  // r.first is still unwritten here, but the low bytes and the high row are already overwritten,
  // so the block has to be sealed wide or written again.
  if (big != 0) return false;
  r.first = first | kSteps;
  return true;
}

void LinePositions::Seal(const std::uint64_t* positions) {
  // There is no check for room: Append limits its entries to the capacity, so a block that fills
  // always has a record. SealWide writes at m_sealedBlocks, hence the increment comes last.
  if (!SealRecord(m_sealedBlocks, positions)) SealWide(positions);
  ++m_sealedBlocks;
}

// No wide fallback here, because overflow space is handed out in append order through
// m_overflowUsed. After false, the caller has to append the positions themselves.
bool LinePositions::SealAhead(std::uint32_t block, const std::uint64_t* positions) {
  if (!m_records || block >= m_capacity / kBlockEntries) return false;
  return SealRecord(block, positions);
}

void LinePositions::WriteNarrow(std::uint32_t block, std::uint64_t first, const std::uint8_t* steps) {
  Record& r = m_records[block];
  std::memcpy(r.low, steps, kBlockEntries - 1);
  r.low[kBlockEntries - 1] = 0;
  std::uint64_t offset = 0;
  r.marks[0] = 0;
  for (std::uint32_t j = 1; j < kBlockEntries / kMarkEvery; ++j) {
    // SumOfGroup takes at most 15 bytes, so the group's sixteenth step is added separately. Steps
    // of 100 throughout give marks 0, 1600, 3200 and 4800.
    offset += SumOfGroup(steps + (j - 1) * kMarkEvery, kMarkEvery - 1) + steps[j * kMarkEvery - 1];
    r.marks[j] = static_cast<std::uint16_t>(offset);
  }
  r.first = first | kNarrow;
}

bool LinePositions::SealAheadNarrow(std::uint32_t block, std::uint64_t first, const std::uint8_t* steps) {
  if (!m_records || block >= m_capacity / kBlockEntries || (first & kForm) != 0) return false;
  WriteNarrow(block, first, steps);
  return true;
}

std::uint32_t LinePositions::AppendNarrow(std::uint64_t first, const std::uint8_t* steps) {
  if (!m_records || m_tailCount != 0 || m_sealedBlocks >= m_capacity / kBlockEntries || (first & kForm) != 0)
    return 0;
  WriteNarrow(m_sealedBlocks, first, steps);
  ++m_sealedBlocks;
  return kBlockEntries;
}

// Does not look at the records: each adopted block must have been sealed ahead with a true result.
// With room for 15 blocks and 13 sealed, asking for 4 takes 2 and returns 128.
std::uint32_t LinePositions::AdoptSealed(std::uint32_t blocks) {
  if (m_tailCount != 0) return 0;
  const std::uint32_t room = m_capacity / kBlockEntries - m_sealedBlocks;
  const std::uint32_t taken = std::min(blocks, room);
  m_sealedBlocks += taken;
  return taken * kBlockEntries;
}

void LinePositions::SealWide(const std::uint64_t* positions) {
  Record& r = m_records[m_sealedBlocks];
  const std::uint64_t first = positions[0];
  std::uint64_t span = 0;
  for (std::uint32_t m = 1; m < kBlockEntries; ++m) span = std::max(span, positions[m] - first);
  // A span of 5 GiB does not fit 32 bits and takes 6 bytes an offset: 8 + 63 * 6 = 386 bytes, of
  // which 250 go to the overflow.
  const std::size_t width = span >> 48 ? 8 : span >> 32 ? 6 : 4;
  const std::size_t bytes = 8 + (kBlockEntries - 1) * width;
  unsigned char record[kWideBytes];
  std::memcpy(record, &first, 8);
  for (std::uint32_t m = 1; m < kBlockEntries; ++m) {
    const std::uint64_t offset = positions[m] - first;
    // Copies the low bytes only, which relies on little-endian order, as LoadWide does.
    std::memcpy(record + 8 + (m - 1) * width, &offset, width);
  }
  // The marks and low bytes are overwritten too; only r.first stays apart, as the block's
  // descriptor.
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 8, record, kInRecordBytes);
  std::memcpy(HighOf(m_sealedBlocks), record + kInRecordBytes, kBlockEntries);
  std::memcpy(m_overflow + m_overflowUsed, record + kPlanesBytes, bytes - kPlanesBytes);
  r.first = kWide | (std::uint64_t{width} << 56) | m_overflowUsed;
  m_overflowUsed += bytes - kPlanesBytes;
}

LinePositions::Span LinePositions::MemoryOf(std::uint32_t first, std::uint32_t n) const {
  // The records only: the high plane is written for few blocks in most
  // files, and made resident by whoever writes them.
  const std::uint64_t blocks = m_capacity / kBlockEntries;
  const std::uint64_t from = first / kBlockEntries;
  // Added up in 64 bits so that first + n cannot wrap. Entries 100 to 199 touch blocks 1 to 3.
  const std::uint64_t to = std::min<std::uint64_t>((std::uint64_t{first} + n + kBlockEntries - 1) / kBlockEntries, blocks);
  if (!m_records || to <= from) return {};
  return {m_records + from, static_cast<std::size_t>(to - from) * sizeof(Record)};
}

bool LinePositions::Append(std::uint64_t pos) { return Append(&pos, 1) == 1; }

std::uint32_t LinePositions::Append(const std::uint64_t* positions, std::uint32_t n) {
  if (!m_block) return 0;
  const std::uint32_t taken = std::min(n, m_capacity - Count());
  std::uint32_t done = 0;
  while (done < taken) {
    // With 60 entries in the tail and 200 given, 4 complete the tail, 192 are sealed directly and
    // 4 start the next tail.
    if (m_tailCount == 0 && taken - done >= kBlockEntries) {
      Seal(positions + done);  // straight from the caller's entries
      done += kBlockEntries;
      continue;
    }
    const std::uint32_t part = std::min(taken - done, kBlockEntries - m_tailCount);
    std::memcpy(m_tail + m_tailCount, positions + done, part * sizeof(std::uint64_t));
    m_tailCount += part;
    done += part;
    if (m_tailCount == kBlockEntries) {
      Seal(m_tail);
      m_tailCount = 0;
    }
  }
  return taken;
}

std::uint32_t LinePositions::LowerBound(std::uint64_t pos) const {
  // The first block whose first position is pos or more; the answer lies in
  // the block before it, or is that block's first entry.
  std::uint32_t lo = 0;
  std::uint32_t hi = m_sealedBlocks;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    // Strictly less, so that when equal positions run across a block boundary the earlier block is
    // still searched and the first of them is found.
    if (FirstOf(mid) < pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::uint32_t i = lo == 0 ? 0 : (lo - 1) * kBlockEntries;
  // When every sealed block starts below pos, the search runs on through the unfinished block.
  const std::uint32_t end = lo < m_sealedBlocks ? lo * kBlockEntries : Count();
  const std::uint64_t form = lo > 0 ? m_records[lo - 1].first & kForm : 0;
  if (form == kSteps || form == kNarrow) {
    // Steps: walked rather than added up afresh for every entry.
    const std::uint32_t block = lo - 1;
    std::uint64_t p = m_records[block].first & ~kForm;
    for (std::uint32_t m = 0; m + 1 < kBlockEntries; ++m, ++i) {
      if (p >= pos) return i;
      p += StepOf(block, m);
    }
    // The loop tests 63 entries and adds 63 steps; the block's last entry is tested here.
    if (p >= pos) return i;
    ++i;
  }
  for (; i < end; ++i)
    if (At(i) >= pos) return i;
  return end;
}

}  // namespace orvela::viewer
