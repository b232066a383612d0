// The line index's storage: the read position of every entry, in about two
// bytes an entry rather than eight. Line lengths, not positions, are small
// numbers, so entries are kept in blocks of 64: the first position in full
// and the 63 steps to the next entries in 16 bits each. A block with a step
// that does not fit (a line of 64 KiB or more) keeps its 64 positions as
// offsets from its first, in 4, 6 or 8 bytes each, whatever they need. The
// last, unfinished block is held whole until its 64th entry comes.
//
// The whole capacity is reserved at once, for the worst case (every block
// wide), so that a capacity the machine cannot hold fails at the start; only
// the pages that entries are written to become resident. Nobody else knows
// this layout: every user goes through this interface.
#pragma once
#include <cstddef>
#include <cstdint>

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

  // The position of entry i, for i below Count(): one block's steps at most
  // are added up.
  std::uint64_t At(std::uint32_t i) const {
    const std::uint32_t block = i / kBlockEntries;
    const std::uint32_t k = i % kBlockEntries;
    if (block >= m_sealedBlocks) return m_tail[k];
    const std::uint64_t first = m_firsts[block];
    if ((first & kWide) == 0) return first + SumOfSteps(m_steps + std::size_t{block} * kSlotSteps, k);
    return WideAt(block, k);
  }

  // The first entry whose position is pos or more, Count() when there is
  // none; the positions must not decrease from entry to entry, as a file's
  // read positions never do.
  std::uint32_t LowerBound(std::uint64_t pos) const;

  // Adds an entry at Count(); false, with nothing added, when full.
  bool Append(std::uint64_t pos);
  // Adds up to n entries, as many as there is room for; gives how many.
  std::uint32_t Append(const std::uint64_t* positions, std::uint32_t n);

 private:
  // A slot holds a narrow block's 63 steps, or the first 128 bytes of a
  // wide block's record (its first position, then its offsets); the rest of
  // a wide record goes to the overflow area.
  static constexpr std::size_t kSlotSteps = 64;
  static constexpr std::size_t kSlotBytes = kSlotSteps * 2;
  static constexpr std::size_t kWideRecordBytes = 8 + (kBlockEntries - 1) * 8;  // the widest
  static constexpr std::size_t kOverflowBytes = kWideRecordBytes - kSlotBytes;
  // In m_firsts: the block is wide; the width of its offsets in bits 56 to
  // 59, the byte offset of its record's rest in the overflow area below.
  static constexpr std::uint64_t kWide = std::uint64_t{1} << 63;

  static std::uint64_t SumOfSteps(const std::uint16_t* steps, std::uint32_t k);
  std::uint64_t WideAt(std::uint32_t block, std::uint32_t k) const;
  std::uint64_t FirstOf(std::uint32_t block) const;
  void Seal(const std::uint64_t* positions);
  void SealWide(const std::uint64_t* positions);

  void* m_block = nullptr;           // the reservation
  std::size_t m_blockBytes = 0;
  std::uint64_t* m_firsts = nullptr;  // per block: the first position, or kWide and where the record is
  std::uint16_t* m_steps = nullptr;   // per block: one slot
  unsigned char* m_overflow = nullptr;
  std::size_t m_overflowUsed = 0;
  std::uint32_t m_capacity = 0;
  std::uint32_t m_sealedBlocks = 0;
  std::uint32_t m_tailCount = 0;
  std::uint64_t m_tail[kBlockEntries] = {};
};

}  // namespace orvela::viewer
