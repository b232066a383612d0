// The line index on several cores. The part of a regular file that is not yet
// indexed, up to the length it had when the work began, is cut into
// segments; a worker thread finds the entries of one segment at a time, and
// the viewer's thread takes them in order into the index.
//
// A line feed always ends the line it stands in, so the position behind it
// is an entry whatever came before: a segment's entries run from behind the
// first line feed at or after its first byte to behind the first line feed
// at or after the next segment's first byte, and each worker measures them
// with SkipLines from there, exactly as one loop over ReadString from the
// start would. The workers cover the file up to behind its last line feed;
// what follows (a last line without one, and anything the file grows by) is
// left to the single-thread path.
//
// Each worker reads its own segment with positioned reads into its own read
// window, so nothing is copied between cores but the entries, and nothing of
// the text is kept. Entries wait in a ring of slots, one segment each, of a
// fixed size, in about a byte each (EntrySteps), so that a worker's slot stays
// within its own caches and whoever seals its blocks reads little; a worker
// whose slot is full waits (on a condition, never spinning) until the viewer
// has taken them. Windows and slots together stay within kMemoryBytes.
//
// A file that the page cache does not hold is read into it ahead of the
// workers by a PageCacheFiller, as one stream in order, which a disk serves
// fastest; each worker waits (again on a condition) until its segment is in
// the cache, and then reads it from memory.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/heap.h"
#include "platform/kept_stack_thread.h"
#include "platform/page_cache_filler.h"
#include "textfile/tsm_stdio_file.h"
#include "viewer/entry_steps.h"
#include "viewer/line_positions.h"

namespace orvela::viewer {

struct ParallelIndexShape {
  unsigned threads = 2;
  // Bytes of a segment; 0: chosen as the work goes, from how dense the
  // entries were so far, and at most one window for a file that the page
  // cache does not hold. Tests choose tiny ones, to put boundaries everywhere.
  std::uint64_t segmentBytes = 0;
  // Entries a slot holds (with two bytes of steps for each); 0: what the
  // memory bound allows.
  std::uint32_t slotEntries = 0;
  // Each worker's read window (a multiple of 64); 0: kWindowBytes.
  UINT windowBytes = 0;
  // Whether the file is read into the page cache ahead of the workers even
  // when the cache holds most of it (the tests); otherwise only when not.
  bool fillPageCache = false;
};

class ParallelIndex {
 public:
  static constexpr std::size_t kMemoryBytes = std::size_t{16} << 20;
  static constexpr unsigned kMostThreads = 16;
  static constexpr UINT kWindowBytes = 128 * 1024;

  // Starts the workers on [begin, end) of the file, begin being the start of
  // a line (the text's start, or a position the index goes on from). Null
  // when the file is not a regular file opened by name, its code page's line
  // feed is not the byte 0A, fewer than two threads are asked for, or no
  // thread can be made.
  // The workers make the memory of the index's next entries resident ahead
  // of the viewer's appends (index holds `count` entries now), so that its
  // thread takes no page faults for them, and seal whole blocks of entries
  // ahead (LinePositions::SealAhead), which the viewer's thread then only
  // adopts; index must outlive the workers.
  static std::unique_ptr<ParallelIndex> Start(const CTSMStdioFile& file, UINT nMax, std::uint64_t begin,
                                              std::uint64_t end, const ParallelIndexShape& shape,
                                              LinePositions* index = nullptr, std::uint32_t count = 0);
  // Stops the workers and waits for them.
  ~ParallelIndex();
  ParallelIndex(const ParallelIndex&) = delete;
  ParallelIndex& operator=(const ParallelIndex&) = delete;

  // Where the entries taken so far end: the position of the next entry.
  std::uint64_t Next() const { return m_next; }
  // The file's length when the work began: the workers read no further.
  std::uint64_t End() const { return m_end; }
  // The bytes each worker reads at a time.
  UINT WindowBytes() const { return m_window; }
  // Whether a filler reads the file into the page cache ahead of the workers.
  bool FillsPageCache() const { return m_filler != nullptr; }

  struct Taken {
    std::uint32_t nLines = 0;  // entries appended
    bool finished = false;     // the workers' part is all taken; Next() is where the rest begins
    bool full = false;         // the index took fewer than it was offered
  };
  // Appends entries from Next() on, as SkipLines with this byte budget would:
  // at least one, and up to the entry whose line takes the position
  // byteBudget bytes or more beyond where the call began. Waits for the
  // workers when they have not found the next entries yet.
  Taken Take(LinePositions& index, std::uint64_t byteBudget);

 private:
  struct Slot {
    EntrySteps entries;  // untouched until written
    std::uint64_t segment = ~std::uint64_t{0};
    std::uint32_t filled = 0;  // published entries
    std::size_t filledBytes = 0;  // their bytes in `entries`
    std::uint32_t taken = 0;   // of those, taken by the viewer
    std::uint64_t next = 0;    // the position after the last published entry's line
    bool done = false;         // the segment's last entry is published
    bool failed = false;       // the file ended early: nothing after `next` is valid
    bool full = false;         // its worker waits for the viewer to take them all
    std::uint64_t total = 0;   // entries published in all
    std::uint32_t emptied = 0;  // times it was emptied while its segment went on
    // Sealing ahead: a worker writes the index's records of the segment's
    // whole blocks, once the index's entry number of its first entry is
    // known, and the viewer then takes them as they are.
    enum class Sealing { open, running, done, viewers } sealing = Sealing::open;
    std::uint64_t start = 0;  // with running or done: the entry number of entries[0]
    std::uint32_t sealFirst = 0, sealEnd = 0;  // with done: the blocks sealed
  };
  struct Segment {
    std::uint64_t number = 0;
    std::uint64_t first = 0;  // its first byte (a unit boundary)
    std::uint64_t bound = 0;  // the next segment's first byte; the range's end for the last
    bool last = false;
  };

  ParallelIndex(UINT nMax, std::uint64_t begin, std::uint64_t end, const ParallelIndexShape& shape,
                std::size_t charSize);
  void Lead();
  void Work(std::size_t worker);
  bool Claim(Segment& segment);
  void Scan(std::size_t worker, CTSMStdioFile& file, const Segment& segment, Slot& slot);
  void Plan(CTSMStdioFile& file);
  std::uint64_t SegmentBytes() const;
  void Cancel();
  // Publishes filled entries up to `next`; false when the work was cancelled.
  // PublishLocked, with m_mutex held, only counts them in.
  void PublishLocked(Slot& slot);
  bool Publish(Slot& slot, std::uint64_t next);
  // Makes the index's memory resident for the entries published so far.
  void PrepareIndexMemory();
  // Seals ahead the whole blocks of one finished segment beyond the viewer's,
  // when there is one whose place in the index is known; false when none.
  bool SealOne();
  // Appends n entries of the head slot from its entry `taken` on; gives how
  // many the index took.
  std::uint32_t AppendFromSlot(LinePositions& index, const Slot& slot, const EntrySteps::Published& published,
                               std::uint32_t taken, std::uint32_t n);

  const UINT m_nMax;
  const std::uint64_t m_begin;
  const std::uint64_t m_end;  // the file's length when the work began
  const std::size_t m_cs;     // bytes of a unit
  const ParallelIndexShape m_shape;
  // The workers' read windows and the slots, each in one piece (declared
  // before what uses them, so given back after it).
  platform::JobMemory m_windowMemory;
  platform::JobMemory m_slotMemory;
  std::vector<std::unique_ptr<CTSMStdioFile>> m_files;  // one per worker
  LinePositions* m_index = nullptr;
  std::uint32_t m_count = 0;
  std::vector<Slot> m_slots;
  std::uint32_t m_slotEntries = 0;
  std::size_t m_slotBytes = 0;  // a slot's bytes of steps
  UINT m_window = 0;
  // From a disk, the file is read into the page cache ahead of the workers
  // as one stream, and each waits for its segment there.
  std::unique_ptr<platform::PageCacheFiller> m_filler;

  std::mutex m_mutex;
  std::condition_variable m_forViewer;
  std::condition_variable m_forSlot;    // a worker waits for a slot to give its next segment
  std::condition_variable m_forDrain;   // a worker whose slot is full waits for it to be taken
  // Guarded by m_mutex:
  bool m_planned = false;
  bool m_cancel = false;
  bool m_viewerWaiting = false;
  std::uint64_t m_coverEnd = 0;     // behind the last line feed before m_end: the workers' part ends here
  std::uint64_t m_claimNumber = 0;  // the next segment to give out
  std::uint64_t m_claimFirst = 0;   // its first byte
  bool m_allClaimed = false;
  unsigned m_claimWaiting = 0;      // workers waiting in Claim for a free slot
  std::uint64_t m_segments = 0;     // their number, once all are given out
  std::uint64_t m_head = 0;         // the segment the viewer takes from
  std::uint64_t m_headStart = 0;    // the index's entry number of its first entry
  std::atomic<std::uint64_t> m_headNumber{0};  // m_head, for a look without the lock
  std::atomic<bool> m_cancelled{false};         // m_cancel, the same
  std::uint64_t m_doneBytes = 0, m_doneEntries = 0;
  std::uint64_t m_doneStepBytes = 0;  // the bytes of steps their entries took
  double m_densest = 0;           // the most entries a byte of a whole segment of kLeastSegment bytes or more
  double m_densestSteps = 0;      // and the most bytes of steps a byte
  std::uint64_t m_published = 0;  // entries published, in all
  std::uint64_t m_prepared = 0;   // the index's memory is resident up to this entry, or being made so
  unsigned m_preparing = 0;       // workers making it resident now

  // The viewer's side only:
  std::uint64_t m_next;
  bool m_finished = false;

  platform::KeptStackThread m_lead;                  // plans, then starts the others and works
  std::vector<platform::KeptStackThread> m_workers;  // started and joined by the lead
};

// How many threads index a file: ORVELA_INDEX_THREADS when it holds a
// number, else the setting (its value nSetting); 0 means one per processor,
// up to ParallelIndex::kMostThreads. 1 keeps the one-thread path.
unsigned IndexThreads(int nSetting);

}  // namespace orvela::viewer
