// The line index's storage: the read position of every entry, in one or
// two bytes an entry rather than eight. Line lengths, not positions, are
// small numbers, so entries are kept in blocks of 64, each a record of 80
// bytes: the first position in full, then a byte an entry. Where every line
// of the block is shorter than 256 bytes (as in most logs), those bytes are
// the steps from entry to entry, and the record also holds the offsets of
// entries 16, 32 and 48 from the first, so that a lookup adds one of those
// and at most 15 steps (one vector); otherwise a second plane of 64 bytes a
// block holds the high bytes of 16-bit numbers: the entries' offsets from
// the first where the block lies within 64 KiB (a lookup is one addition),
// else, while every line is shorter than 64 KiB, the steps. A block with a
// longer line keeps its offsets in 4, 6 or 8 bytes each, whatever they need,
// in its record, its row of the plane and an overflow area. The last,
// unfinished block is held whole until its 64th entry comes.
//
// The whole capacity is reserved at once, for the worst case (every block
// wide), so that a capacity the machine cannot hold fails at the start; only
// the pages that entries are written to become resident, and the second
// plane's only for blocks that need it. Nobody else knows this layout: every
// user goes through this interface.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvela::viewer {

class LinePositions {
 public:
  static constexpr std::uint32_t kBlockEntries = 64;

  LinePositions() = default;
  ~LinePositions();
  LinePositions(const LinePositions&) = delete;
  LinePositions& operator=(const LinePositions&) = delete;

  // Reserves room for `capacity` entries, dropping any held before; false,
  // with nothing reserved, when the memory cannot be had.
  bool Reserve(std::uint32_t capacity);
  // Gives everything back: no room, no entries.
  void Release();
  bool IsReserved() const { return m_block != nullptr; }
  // The memory the entries occupy: the resident part of the reservation.
  std::size_t ResidentBytes() const;

  std::uint32_t Capacity() const { return m_capacity; }
  std::uint32_t Count() const { return m_sealedBlocks * kBlockEntries + m_tailCount; }
  // Forgets every entry and keeps the reservation: the file is indexed again
  // from its start (one that was cut shorter while followed).
  void Clear() {
    m_sealedBlocks = 0;
    m_tailCount = 0;
    m_overflowUsed = 0;
  }

  // The position of entry i, for i below Count(): one addition, or at most
  // one block's steps added up.
  std::uint64_t At(std::uint32_t i) const {
    const std::uint32_t block = i / kBlockEntries;
    const std::uint32_t k = i % kBlockEntries;
    if (block >= m_sealedBlocks) return m_tail[k];
    const Record& r = m_records[block];
    const std::uint64_t form = r.first & kForm;
    if (form == kNarrow) {
      const std::uint32_t group = k / kMarkEvery;
      return (r.first & ~kForm) + r.marks[group] + SumOfGroup(r.low + group * kMarkEvery, k % kMarkEvery);
    }
    if (form == 0) return r.first + r.low[k] + (std::uint64_t{HighOf(block)[k]} << 8);
    return SlowAt(block, k);
  }

  // The first entry whose position is pos or more, Count() when there is
  // none; the positions must not decrease from entry to entry, as a file's
  // read positions never do.
  std::uint32_t LowerBound(std::uint64_t pos) const;

  // Where the records of entries [first, first + n) will lie (as far as the
  // capacity goes), so that another thread can make that memory resident
  // ahead of the appends; it changes nothing. Empty when there are none.
  struct Span {
    const void* begin = nullptr;
    std::size_t bytes = 0;
  };
  Span MemoryOf(std::uint32_t first, std::uint32_t n) const;

  // Sealing ahead, for a thread that has the positions of whole blocks that
  // will be appended later: writes the record of block `block` from its 64
  // positions where Append will find it, and false, writing nothing that
  // counts, for a block that needs more than its record (a line of 64 KiB or
  // more). Only blocks beyond the one that takes the next entry, and each by
  // one thread at a time; it changes nothing the index holds.
  bool SealAhead(std::uint32_t block, const std::uint64_t* positions);
  // The same from a block's first position and the 63 steps from entry to
  // entry, each below 256 bytes (never 0); false for a first position too
  // large for the index, or a block beyond the capacity.
  bool SealAheadNarrow(std::uint32_t block, std::uint64_t first, const std::uint8_t* steps);
  // Appends a block given so at Count(), which must be the first entry of a
  // block; gives the entries appended: 64, or 0 when there is no room.
  std::uint32_t AppendNarrow(std::uint64_t first, const std::uint8_t* steps);
  // Appends the 64 · blocks entries whose records SealAhead wrote, from
  // Count() on, which must be the first entry of a block; gives how many
  // entries were appended (within the capacity).
  std::uint32_t AdoptSealed(std::uint32_t blocks);

  // Adds an entry at Count(); false, with nothing added, when full.
  bool Append(std::uint64_t pos);
  // Adds up to n entries, as many as there is room for; gives how many.
  std::uint32_t Append(const std::uint64_t* positions, std::uint32_t n);

 private:
  // One block. first: the first position, with the form in its top two
  // bits: none, offsets of 16 bits; kSteps, steps of 16 bits (in both cases
  // the low bytes here, the high bytes in the block's row of the high plane);
  // kNarrow, steps of 8 bits, here alone, with marks; kWide, a wide block,
  // whose 136 bytes (the record's after first, and the high plane's) begin
  // with its first position, the offsets' width in bits 56 to 59 and the
  // byte offset of the rest in the overflow area below them.
  static constexpr std::uint32_t kMarkEvery = 16;
  struct Record {
    std::uint64_t first;
    // Narrow: the offsets of entries 0, 16, 32 and 48 from the first.
    std::uint16_t marks[kBlockEntries / kMarkEvery];
    // 16-byte aligned within the record, so that a group never straddles
    // two cache lines.
    std::uint8_t low[kBlockEntries];
  };
  static_assert(sizeof(Record) == 80);
  static constexpr std::uint64_t kWide = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kSteps = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kNarrow = kWide | kSteps;
  static constexpr std::uint64_t kForm = kWide | kSteps;
  // A wide block's bytes beyond its record's 72 and its row of the high
  // plane: its offsets start at byte 8 and take 8 bytes each at most.
  static constexpr std::size_t kInRecordBytes = sizeof(Record) - 8;
  static constexpr std::size_t kPlanesBytes = kInRecordBytes + kBlockEntries;
  static constexpr std::size_t kWideBytes = 8 + (kBlockEntries - 1) * 8;
  static constexpr std::size_t kOverflowBytes = kWideBytes - kPlanesBytes;

  const std::uint8_t* HighOf(std::uint32_t block) const { return m_high + std::size_t{block} * kBlockEntries; }
  std::uint8_t* HighOf(std::uint32_t block) { return m_high + std::size_t{block} * kBlockEntries; }
  // The sum of bytes[0, k), k at most 63.
  static std::uint64_t SumOfBytes(const std::uint8_t* bytes, std::uint32_t k);
  // The same of a group of 16 bytes, k below 16.
  static std::uint64_t SumOfGroup(const std::uint8_t* group, std::uint32_t k) {
#if defined(__SSE2__)
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
    const __m128i kept = _mm_and_si128(v, _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(k))));
    const __m128i sum = _mm_sad_epu8(kept, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum))));
#else
    std::uint64_t sum = 0;
    for (std::uint32_t m = 0; m < k; ++m) sum += group[m];
    return sum;
#endif
  }
  // The step from entry m to m + 1 of a block in a step form.
  std::uint64_t StepOf(std::uint32_t block, std::uint32_t m) const;
  std::uint64_t SlowAt(std::uint32_t block, std::uint32_t k) const;
  std::uint64_t FirstOf(std::uint32_t block) const;
  // The wide block's bytes [at, at + width), from its planes and the overflow.
  std::uint64_t LoadWide(std::uint32_t block, std::size_t at, std::size_t width) const;
  void Seal(const std::uint64_t* positions);
  // Writes block's record in a form of one or two bytes an entry; false
  // when it needs the wide form.
  bool SealRecord(std::uint32_t block, const std::uint64_t* positions);
  void SealWide(const std::uint64_t* positions);
  void WriteNarrow(std::uint32_t block, std::uint64_t first, const std::uint8_t* steps);

  void* m_block = nullptr;           // the reservation
  std::size_t m_blockBytes = 0;
  Record* m_records = nullptr;
  std::uint8_t* m_high = nullptr;  // 64 bytes a block
  unsigned char* m_overflow = nullptr;
  std::size_t m_overflowUsed = 0;
  std::uint32_t m_capacity = 0;
  std::uint32_t m_sealedBlocks = 0;
  std::uint32_t m_tailCount = 0;
  std::uint64_t m_tail[kBlockEntries] = {};
};

}  // namespace orvela::viewer
