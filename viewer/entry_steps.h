// A run of index entries in about one byte each, for the workers' slots:
// entry to entry, read positions grow by a line's length, which in most
// text is below 256 bytes. Each entry is the step from the one before, in a
// byte, or a zero byte and its whole position in the 8 after it; every 64th
// entry also has its position and byte offset kept aside, so that any entry
// is found from the last of those. A run of 64 entries all in single bytes
// is sealed into the index from those bytes as they stand
// (LinePositions::SealAheadNarrow), whatever its alignment to the index's
// blocks.
//
// One thread adds entries; others read those below a count it published,
// given with the offset in bytes where the entry of that number would go
// (a Published), so that they never read what the adding thread writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvela::viewer {

class EntrySteps {
 public:
  static constexpr std::uint32_t kRun = 64;
  static constexpr std::size_t kMostBytesAnEntry = 9;
  // What a run takes beside its steps: its first position and offset.
  static constexpr std::size_t kRunMarkBytes = sizeof(std::uint64_t) + sizeof(std::uint32_t);

  // Room for `entries` entries and `bytes` bytes of steps; throws
  // std::bad_alloc when the memory cannot be had.
  void Reserve(std::uint32_t entries, std::size_t bytes);
  // The same room in storage that the caller keeps while this is used:
  // StorageBytes(entries, bytes) of it, aligned for 8-byte values.
  static std::size_t StorageBytes(std::uint32_t entries, std::size_t bytes);
  void Place(std::uint32_t entries, std::size_t bytes, void* storage);
  void Clear() {
    m_count = 0;
    m_used = 0;
    m_last = 0;
  }

  // How many entries can surely be added now.
  std::uint32_t Room() const;
  // Adds n entries, n at most Room(); positions grow from entry to entry.
  void Add(const std::uint64_t* positions, std::uint32_t n);

  struct Published {
    std::uint32_t count = 0;
    std::size_t bytes = 0;
  };
  Published Now() const { return {m_count, m_used}; }
  // The step bytes written in all.
  std::size_t Bytes() const { return m_used; }

  // The position of entry i, below p.count.
  std::uint64_t At(std::uint32_t i, const Published& p) const;
  // Writes the positions of entries [i, i + n), within a published count.
  void Decode(std::uint32_t i, std::uint32_t n, std::uint64_t* out) const;
  // The first entry of [from, to) whose position is limit or more; to when
  // none is (to within a published count).
  std::uint32_t FirstAtOrBeyond(std::uint32_t from, std::uint32_t to, std::uint64_t limit) const;
  // Entries [i, i + 64), within p.count, when the 63 steps between them are
  // single bytes: the position of entry i, and where those steps lie.
  bool SingleByteRun(std::uint32_t i, const Published& p, std::uint64_t& first,
                     const std::uint8_t*& steps) const;

 private:
  // Whether every entry of run r (the entries from 64 r on, within p.count)
  // takes a single byte.
  bool RunIsSingleBytes(std::uint32_t r, const Published& p) const;
  // Moves pos, and at, the offset of the next entry's byte, from entry i - 1
  // to entry i.
  void Next(std::uint32_t i, std::uint64_t& pos, std::size_t& at) const;
  // Entry i's position, walked from its run's start, and the offset of the
  // byte after its own.
  std::size_t Walk(std::uint32_t i, std::uint64_t& pos) const;

  std::unique_ptr<std::uint64_t[]> m_own;  // the storage Reserve had
  std::uint8_t* m_bytes = nullptr;
  std::uint64_t* m_runPos = nullptr;  // the position of entry 64 r
  std::uint32_t* m_runAt = nullptr;   // its byte offset
  std::uint32_t m_capacity = 0;
  std::size_t m_byteCapacity = 0;
  std::uint32_t m_count = 0;
  std::size_t m_used = 0;
  std::uint64_t m_last = 0;  // the last entry's position
};

}  // namespace orvela::viewer
