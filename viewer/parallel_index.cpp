#include "viewer/parallel_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/heap.h"
#include "platform/page_cache.h"
#include "platform/processors.h"
#include "platform/thread_signals.h"
#include "textfile/piece_rules.h"

namespace orvela::viewer {

namespace {

// A worker publishes what it found after at most this many entries or
// bytes, so that the viewer can take them soon and a cancel is seen soon;
// the entries wait on its stack in the meantime, within its first-level
// cache, until they are written into the slot as steps.
constexpr std::uint32_t kPublishEntries = 4096;
constexpr std::uint64_t kPublishBytes = 1 << 20;
// The backward search for the last line feed reads this much at a time.
constexpr std::size_t kPlanStep = 64 * 1024;
constexpr std::uint64_t kLeastSegment = 64 * 1024;
// The index's memory is made resident this many entries at a time.
constexpr std::uint64_t kPrepareEntries = 1 << 16;
// At most this many in one step (about 2 MiB of records, a huge page), and
// by at most kMostPreparing workers at a time: the system zeroes the pages,
// and more threads at it only wait for each other.
constexpr std::uint64_t kPrepareStep = 1 << 20;
constexpr unsigned kMostPreparing = 3;
constexpr std::uint64_t kMostSegment = 32 << 20;
// A worker looks for a segment to seal after this many entries of its own.
constexpr std::uint64_t kSealEveryEntries = 32768;
// A slot's bytes of steps for each entry it holds: lines of 256 bytes or
// more take 9, so this leaves room for one in eight of them.
constexpr std::size_t kSlotBytesAnEntry = 2;
// How far the page cache filler may read beyond the segments given out.
constexpr std::uint64_t kFillerAheadBytes = 256 << 20;

// Whether the cs bytes at p are a line feed.
bool IsLf(const BYTE* p, std::size_t cs) { return cs == 1 ? p[0] == 0x0A : (p[0] == 0x0A && p[1] == 0); }

}  // namespace

unsigned IndexThreads(int nSetting) {
  long wanted = nSetting;
  if (const char* env = std::getenv("ORVELA_INDEX_THREADS"); env && *env) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && n >= 0) wanted = n;
  }
  if (wanted <= 0) wanted = static_cast<long>(platform::ProcessorsAvailable());
  return static_cast<unsigned>(std::min<long>(wanted, ParallelIndex::kMostThreads));
}

ParallelIndex::ParallelIndex(UINT nMax, std::uint64_t begin, std::uint64_t end, const ParallelIndexShape& shape,
                             std::size_t charSize)
    : m_nMax(nMax), m_begin(begin), m_end(end), m_cs(charSize), m_shape(shape), m_next(begin) {}

std::unique_ptr<ParallelIndex> ParallelIndex::Start(const CTSMStdioFile& file, UINT nMax, std::uint64_t begin,
                                                    std::uint64_t end, const ParallelIndexShape& shape,
                                                    LinePositions* index, std::uint32_t count) {
  const textfile::TextEncoding encoding = file.Encoding();
  if (shape.threads < 2 || file.Spool() || file.m_hFile == CFile::hFileNull || end <= begin) return nullptr;
  if (encoding == textfile::TextEncoding::singleByte && !file.TextCodePage().LfIsAscii()) return nullptr;
  const unsigned threads = std::min(shape.threads, kMostThreads);
  std::unique_ptr<ParallelIndex> job(
      new ParallelIndex(nMax, begin, end, shape, textfile::CharSize(encoding)));
  const UINT window = shape.windowBytes != 0 ? shape.windowBytes : kWindowBytes;
  job->m_window = window;
  // The windows are made resident here, at once, before the workers start:
  // faulted in by the workers side by side they would cost more.
  try {
    job->m_windowMemory = platform::JobMemory(std::size_t{threads} * window, true);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (unsigned i = 0; i < threads; ++i) {
    auto scan = std::make_unique<CTSMStdioFile>(job->m_windowMemory.Data() + std::size_t{i} * window, window);
    if (!scan->OpenToScan(file, window)) break;
    job->m_files.push_back(std::move(scan));
  }
  if (job->m_files.size() < 2) return nullptr;
  job->m_index = index;
  job->m_count = count;
  job->m_prepared = count;
  job->m_headStart = count;
  // Two slots a worker: one being filled, one waiting to be taken.
  const std::size_t slots = 2 * job->m_files.size();
  const std::size_t entryBytes = kMemoryBytes - job->m_files.size() * (window + 64 * 1024);
  // Each run of 64 entries takes its bytes of steps and the 12 bytes that
  // mark its start.
  const std::size_t runBytes = EntrySteps::kRun * kSlotBytesAnEntry + EntrySteps::kRunMarkBytes;
  job->m_slotEntries = shape.slotEntries != 0
                           ? shape.slotEntries
                           : static_cast<std::uint32_t>(entryBytes / slots / runBytes * EntrySteps::kRun);
  job->m_slotBytes = std::size_t{job->m_slotEntries} * kSlotBytesAnEntry;
  // The slots' memory is had here, where its lack only means one thread
  // (a worker could not report it); it is resident only once written.
  try {
    // Each slot on cache lines of its own.
    const std::size_t slotStorage = (EntrySteps::StorageBytes(job->m_slotEntries, job->m_slotBytes) + 63) / 64 * 64;
    job->m_slotMemory = platform::JobMemory(slots * slotStorage, false);
    job->m_slots.resize(slots);
    for (std::size_t i = 0; i < slots; ++i)
      job->m_slots[i].entries.Place(job->m_slotEntries, job->m_slotBytes, job->m_slotMemory.Data() + i * slotStorage);
    // From a disk, one stream read in order is read fastest: for a file that
    // the page cache does not hold, a filler reads it in ahead of the
    // workers, and each waits for its segment there.
    if (shape.fillPageCache || !platform::MostlyInPageCache(file.m_hFile, begin, end))
      job->m_filler = platform::PageCacheFiller::Start(file.m_hFile, begin, end, kFillerAheadBytes);
    job->m_lead = platform::KeptStackThread([j = job.get()] { j->Lead(); });
  } catch (...) {
    return nullptr;
  }
  return job;
}

ParallelIndex::~ParallelIndex() {
  Cancel();
  m_lead.Join();
}

void ParallelIndex::Cancel() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancel = true;
    m_cancelled.store(true, std::memory_order_relaxed);
  }
  m_forSlot.notify_all();
  m_forDrain.notify_all();
  m_forViewer.notify_all();
  if (m_filler) m_filler->Stop();
}

void ParallelIndex::Lead() {
  platform::BlockSignalsOnThisThread();
  Plan(*m_files[0]);
  for (std::size_t i = 1; i < m_files.size(); ++i) {
    try {
      m_workers.emplace_back([this, i] { Work(i); });
    } catch (...) {
      break;  // fewer workers, the same entries
    }
  }
  Work(0);
  for (platform::KeptStackThread& t : m_workers) t.Join();
}

void ParallelIndex::Plan(CTSMStdioFile& file) {
  // The workers' part ends behind the last line feed before the end: what
  // comes after it may still be a line that the file's growth completes.
  std::uint64_t coverEnd = m_begin;
  std::uint64_t hi = m_begin + (m_end - m_begin) / m_cs * m_cs;
  // Each step is read whole into one window, which starts up to 63 bytes
  // (62 in UTF-16) before the position asked for.
  const std::uint64_t window = static_cast<std::uint64_t>(file.m_window.GetSize());
  const std::uint64_t step = std::min<std::uint64_t>(kPlanStep, window - 64 + m_cs);
  bool cancelled = false;
  while (hi > m_begin && coverEnd == m_begin) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      cancelled = m_cancel;
    }
    if (cancelled) break;
    const std::uint64_t lo = hi - m_begin > step ? hi - step : m_begin;
    std::size_t available = 0;
    const BYTE* bytes = file.ScanBytesAt(lo, static_cast<std::size_t>(hi - lo), available);
    if (!bytes || available < hi - lo) break;  // cut short meanwhile: leave it all to one thread
    for (std::size_t at = static_cast<std::size_t>(hi - lo); at >= m_cs; at -= m_cs) {
      if (IsLf(bytes + at - m_cs, m_cs)) {
        coverEnd = lo + at;
        break;
      }
    }
    hi = lo;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_coverEnd = coverEnd;
    m_claimFirst = m_begin;
    m_planned = true;
    if (coverEnd == m_begin) {
      m_allClaimed = true;
      m_segments = 0;
    }
  }
  m_forViewer.notify_all();
}

std::uint64_t ParallelIndex::SegmentBytes() const {
  if (m_shape.segmentBytes != 0) return m_shape.segmentBytes;
  // Segments whose entries fill four fifths of a slot at the densest that
  // whole segments were so far (a stretch a quarter denser still fits, and
  // dense files take fewer, larger segments); before any is done, half a
  // slot as for lines of 8 bytes, so that the first segments of a file of
  // short lines do not overfill their slots. Their bytes of steps the
  // same. And at least four for each worker, so that all finish at about
  // the same time.
  std::uint64_t bytes = static_cast<std::uint64_t>(m_slotEntries / 2 * 8);
  if (m_doneBytes > 0) {
    const double done = static_cast<double>(m_doneBytes);
    const double perByte = std::max(static_cast<double>(m_doneEntries) / done, m_densest);
    const double stepsPerByte = std::max(static_cast<double>(m_doneStepBytes) / done, m_densestSteps);
    bytes = static_cast<std::uint64_t>(std::min(m_slotEntries * 0.8 / std::max(perByte, 1e-9),
                                                static_cast<double>(m_slotBytes) * 0.8 / std::max(stepsPerByte, 1e-9)));
  }
  bytes = std::min(bytes, (m_coverEnd - m_begin) / (4 * m_files.size()));
  return std::clamp(bytes, kLeastSegment, kMostSegment);
}

bool ParallelIndex::Claim(Segment& segment) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto claimable = [&] { return m_cancel || m_allClaimed || m_claimNumber < m_head + m_slots.size(); };
  if (!claimable()) {
    ++m_claimWaiting;
    m_forSlot.wait(lock, claimable);
    --m_claimWaiting;
  }
  if (m_cancel || m_allClaimed) return false;
  segment.number = m_claimNumber++;
  segment.first = m_claimFirst;
  const std::uint64_t bytes = (SegmentBytes() + m_cs - 1) / m_cs * m_cs;
  // A boundary leaves room for the last line feed after it, so that every
  // segment but the last ends at or before m_coverEnd.
  if (m_coverEnd - segment.first <= bytes || m_coverEnd - segment.first - bytes < m_cs) {
    segment.bound = m_coverEnd;
    segment.last = true;
    m_allClaimed = true;
    m_segments = m_claimNumber;
  } else {
    segment.bound = segment.first + bytes;
    segment.last = false;
    m_claimFirst = segment.bound;
  }
  if (m_filler) m_filler->Reached(segment.first);
  Slot& slot = m_slots[segment.number % m_slots.size()];
  slot.segment = segment.number;
  slot.filled = slot.taken = 0;
  slot.filledBytes = 0;
  slot.entries.Clear();
  slot.next = segment.first;
  slot.done = slot.failed = slot.full = false;
  slot.total = 0;
  slot.emptied = 0;
  slot.sealing = Slot::Sealing::open;
  // The viewer's thread wakes one waiting worker for several free slots at
  // once; each woken worker wakes the next while there are more.
  const bool more = m_claimWaiting > 0 && !m_allClaimed && m_claimNumber < m_head + m_slots.size();
  lock.unlock();
  if (more) m_forSlot.notify_one();
  return true;
}

void ParallelIndex::Work(std::size_t worker) {
  if (worker != 0) platform::BlockSignalsOnThisThread();
  CTSMStdioFile& file = *m_files[worker];
  Segment segment;
  // Sealing first: the viewer's thread waits for it sooner than for more
  // entries.
  for (;;) {
    while (SealOne()) {
    }
    if (!Claim(segment)) break;
    Scan(worker, file, segment, m_slots[segment.number % m_slots.size()]);
  }
  while (SealOne()) {
  }
}

void ParallelIndex::PublishLocked(Slot& slot) {
  const EntrySteps::Published now = slot.entries.Now();
  m_published += now.count - slot.filled;
  slot.total += now.count - slot.filled;
  slot.filled = now.count;
  slot.filledBytes = now.bytes;
}

bool ParallelIndex::Publish(Slot& slot, std::uint64_t next) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancel) return false;
    PublishLocked(slot);
    slot.next = next;
    wake = m_viewerWaiting;
  }
  if (wake) m_forViewer.notify_one();
  PrepareIndexMemory();
  return true;
}

bool ParallelIndex::SealOne() {
  Slot* chosen = nullptr;
  std::uint64_t first = 0, end = 0, start = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_index || m_cancel) return false;
    // Entry numbers are known from the viewer's segment on, through every
    // finished one.
    std::uint64_t at = m_headStart;
    for (std::uint64_t k = m_head; k < m_claimNumber; ++k) {
      Slot& s = m_slots[k % m_slots.size()];
      if (s.segment != k || !s.done) break;
      if (k > m_head && s.sealing == Slot::Sealing::open && s.emptied == 0) {
        first = (at + LinePositions::kBlockEntries - 1) / LinePositions::kBlockEntries;
        end = (at + s.total) / LinePositions::kBlockEntries;
        if (end > first) {
          chosen = &s;
          start = at;
          s.sealing = Slot::Sealing::running;
          s.start = at;
          break;
        }
        s.sealing = Slot::Sealing::viewers;  // no whole block: nothing to seal
      }
      at += s.total;
    }
  }
  if (!chosen) return false;
  // The segment is done: all its entries are published, and stay so.
  const EntrySteps::Published all{chosen->filled, chosen->filledBytes};
  std::uint64_t sealed = first;
  for (; sealed < end && sealed < 0xFFFFFFFF; ++sealed) {
    const auto i = static_cast<std::uint32_t>(sealed * LinePositions::kBlockEntries - start);
    const auto block = static_cast<std::uint32_t>(sealed);
    std::uint64_t firstPos = 0;
    const std::uint8_t* steps = nullptr;
    if (chosen->entries.SingleByteRun(i, all, firstPos, steps)) {
      if (!m_index->SealAheadNarrow(block, firstPos, steps)) break;
      continue;
    }
    std::uint64_t positions[LinePositions::kBlockEntries];
    chosen->entries.Decode(i, LinePositions::kBlockEntries, positions);
    if (!m_index->SealAhead(block, positions)) break;
  }
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    chosen->sealFirst = static_cast<std::uint32_t>(first);
    chosen->sealEnd = static_cast<std::uint32_t>(sealed);
    chosen->sealing = Slot::Sealing::done;
    wake = m_viewerWaiting;
  }
  if (wake) m_forViewer.notify_one();
  return true;
}

std::uint32_t ParallelIndex::AppendFromSlot(LinePositions& index, const Slot& slot,
                                            const EntrySteps::Published& published, std::uint32_t taken,
                                            std::uint32_t n) {
  constexpr std::uint32_t kBlock = LinePositions::kBlockEntries;
  const bool sealed = slot.sealing == Slot::Sealing::done && index.Count() == slot.start + taken;
  std::uint32_t done = 0;
  while (done < n) {
    std::uint32_t part = n - done;
    if (sealed) {
      const std::uint64_t at = index.Count();
      const std::uint64_t block = at / kBlock;
      const bool inside = block >= slot.sealFirst && block < slot.sealEnd;
      if (inside && at % kBlock == 0 && part >= kBlock) {
        const std::uint32_t blocks = static_cast<std::uint32_t>(std::min<std::uint64_t>(slot.sealEnd - block, part / kBlock));
        const std::uint32_t adopted = index.AdoptSealed(blocks);
        done += adopted;
        if (adopted > 0) continue;
      }
      // Up to where the sealed blocks begin, or to the end of a block begun.
      if (at < std::uint64_t{slot.sealFirst} * kBlock)
        part = static_cast<std::uint32_t>(std::min<std::uint64_t>(part, std::uint64_t{slot.sealFirst} * kBlock - at));
      else if (inside && at % kBlock != 0)
        part = std::min<std::uint32_t>(part, kBlock - static_cast<std::uint32_t>(at % kBlock));
    }
    // A whole block of single-byte steps straight from them; the rest
    // through their positions.
    if (index.Count() % kBlock == 0 && part >= kBlock) {
      std::uint64_t first = 0;
      const std::uint8_t* steps = nullptr;
      if (slot.entries.SingleByteRun(taken + done, published, first, steps)) {
        const std::uint32_t got = index.AppendNarrow(first, steps);
        done += got;
        if (got == kBlock) continue;
      }
    }
    std::uint64_t positions[kBlock];
    const std::uint32_t chunk = std::min(part, index.Count() % kBlock == 0 ? kBlock : kBlock - index.Count() % kBlock);
    slot.entries.Decode(taken + done, chunk, positions);
    const std::uint32_t got = index.Append(positions, chunk);
    done += got;
    if (got < chunk) break;
  }
  return done;
}

void ParallelIndex::PrepareIndexMemory() {
  for (;;) {
    std::uint64_t from = 0, to = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_index || m_cancel || m_preparing >= kMostPreparing) return;
      const std::uint64_t found = m_count + m_published;
      // Ahead of the entries found, as far as the rest of the workers' part
      // holds at the density so far, but never more than twice the entries
      // found: memory made resident that the index does not fill stays
      // within what the entries themselves take.
      std::uint64_t wanted = found;
      if (m_doneBytes > 0 && m_coverEnd > m_begin) {
        const double perByte = static_cast<double>(m_doneEntries) / static_cast<double>(m_doneBytes);
        const auto expected = m_count + static_cast<std::uint64_t>(perByte * static_cast<double>(m_coverEnd - m_begin));
        wanted = std::max(found, std::min(expected, m_count + 2 * (found - m_count)));
      }
      if (wanted < m_prepared + kPrepareEntries) return;
      from = m_prepared;
      to = std::min(wanted, from + kPrepareStep);
      m_prepared = to;
      ++m_preparing;
    }
    if (from < 0xFFFFFFFF) {
      const LinePositions::Span span = m_index->MemoryOf(
          static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(std::min<std::uint64_t>(to, 0xFFFFFFFF) - from));
      platform::PrepareForWriting(span.begin, span.bytes);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_preparing;
  }
}

void ParallelIndex::Scan(std::size_t worker, CTSMStdioFile& file, const Segment& segment, Slot& slot) {
  const std::size_t cs = m_cs;
  std::uint64_t entries = 0;    // of the segment, in all
  std::uint64_t stepBytes = 0;  // the bytes they took in slots emptied since
  std::uint64_t sinceSeal = 0;  // entries since this worker last looked for one to seal
  std::uint64_t batch[kPublishEntries];
  // Publishes what is left and ends the segment: done, or failed, in which
  // case only what came before `next` counts.
  auto finish = [&](bool failed, std::uint64_t next) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      PublishLocked(slot);
      if (slot.entries.Now().count > 0) slot.next = next;
      slot.failed = failed;
      slot.done = !failed;
      const std::uint64_t measured = (next > segment.first ? next : segment.bound) - segment.first;
      m_doneBytes += measured;
      m_doneEntries += entries;
      m_doneStepBytes += stepBytes + slot.entries.Bytes();
      if (measured >= kLeastSegment) {
        m_densest = std::max(m_densest, static_cast<double>(entries) / static_cast<double>(measured));
        m_densestSteps = std::max(m_densestSteps, static_cast<double>(stepBytes + slot.entries.Bytes()) /
                                                      static_cast<double>(measured));
      }
      wake = m_viewerWaiting;
    }
    if (wake) m_forViewer.notify_one();
    PrepareIndexMemory();
  };
  // The first entry: the range's start, or behind the first line feed at or
  // after the segment's first byte. A segment without one has no entries:
  // the one before it ends where the one after it begins.
  std::uint64_t pos = segment.first;
  // Up to the window that holds the line feed behind the segment's end.
  if (m_filler) m_filler->WaitFor(static_cast<unsigned>(worker), segment.bound + m_window);
  if (segment.first != m_begin) {
    const std::uint64_t searchEnd = segment.last ? m_coverEnd : segment.bound;
    for (bool found = false; !found;) {
      if (pos >= searchEnd) return finish(false, 0);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cancel) return;
      }
      std::size_t available = 0;
      const BYTE* bytes = file.ScanBytesAt(pos, cs, available);
      if (!bytes || available < cs) return finish(true, pos);
      const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(available, searchEnd - pos)) / cs * cs;
      std::size_t at = span;
      if (cs == 1) {
        const void* lf = std::memchr(bytes, 0x0A, span);
        if (lf) at = static_cast<std::size_t>(static_cast<const BYTE*>(lf) - bytes);
      } else {
        for (std::size_t i = 0; i < span; i += 2) {
          if (IsLf(bytes + i, 2)) {
            at = i;
            break;
          }
        }
      }
      found = at < span;
      pos += found ? at + cs : span;
    }
  }
  const std::uint64_t target = segment.last ? segment.bound : segment.bound + cs;
  file.Seek(static_cast<LONGLONG>(pos), CFile::begin);
  for (;;) {
    if (pos >= target) {
      // Ended by the first line feed at or after the next segment's first
      // byte; a piece cut at the capacity there does not end it.
      if (segment.last || pos >= m_coverEnd) break;
      std::size_t available = 0;
      const BYTE* before = file.ScanBytesAt(pos - cs, cs, available);
      if (before && available >= cs && IsLf(before, cs)) break;
    }
    if (slot.entries.Room() == 0) {
      // Full: wait until the viewer has taken them all.
      std::unique_lock<std::mutex> lock(m_mutex);
      PublishLocked(slot);
      slot.next = pos;
      if (m_viewerWaiting) m_forViewer.notify_one();
      slot.full = true;
      m_forDrain.wait(lock, [&] { return m_cancel || slot.taken == slot.filled; });
      slot.full = false;
      if (m_cancel) return;
      stepBytes += slot.entries.Bytes();
      slot.entries.Clear();
      slot.filled = slot.taken = 0;
      slot.filledBytes = 0;
      ++slot.emptied;
    }
    const std::uint64_t budget = pos >= target ? 1 : std::min(target - pos, kPublishBytes);
    const std::uint32_t room = std::min(slot.entries.Room(), kPublishEntries);
    const CTSMStdioFile::SkippedLines got = file.SkipLines(m_nMax, batch, room, budget);
    // The file ended before the range did: it was cut short meanwhile. What
    // this call found is dropped; the single-thread path goes on from the
    // last position published.
    if (got.bEndOfFile) return finish(true, pos);
    slot.entries.Add(batch, got.nLines);
    entries += got.nLines;
    sinceSeal += got.nLines;
    pos = file.GetReadPosition();
    // Only the segment the viewer's thread takes from needs its entries
    // published as they come; the others publish when they end (or fill
    // their slot), which keeps the lock free for the viewer.
    if (segment.number == m_headNumber.load(std::memory_order_acquire)) {
      if (!Publish(slot, pos)) return;
    } else if (m_cancelled.load(std::memory_order_relaxed)) {
      return;
    }
    // A segment the viewer's thread will soon reach may wait to be sealed.
    if (sinceSeal >= kSealEveryEntries) {
      sinceSeal = 0;
      SealOne();
    }
  }
  finish(false, pos);
}

ParallelIndex::Taken ParallelIndex::Take(LinePositions& index, std::uint64_t byteBudget) {
  Taken result;
  const std::uint64_t from = m_next;
  const std::uint64_t limit = byteBudget > ~std::uint64_t{0} - from ? ~std::uint64_t{0} : from + byteBudget;
  while (!m_finished) {
    Slot* slot = nullptr;
    std::uint32_t filled = 0, taken = 0;
    EntrySteps::Published published;
    std::uint64_t next = 0;
    bool done = false, failed = false;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      for (;;) {
        if (m_planned && m_allClaimed && m_head == m_segments) break;
        Slot& s = m_slots[m_head % m_slots.size()];
        if (m_planned && s.segment == m_head && (s.taken < s.filled || s.done || s.failed) &&
            s.sealing != Slot::Sealing::running) {
          if (s.sealing == Slot::Sealing::open) s.sealing = Slot::Sealing::viewers;
          slot = &s;
          break;
        }
        if (m_cancel) break;
        // Every free slot gets its worker before the viewer's thread waits.
        if (m_claimWaiting > 0 && !m_allClaimed && m_claimNumber < m_head + m_slots.size()) m_forSlot.notify_one();
        m_viewerWaiting = true;
        m_forViewer.wait(lock);
        m_viewerWaiting = false;
      }
      if (slot) {
        filled = slot->filled;
        published = {slot->filled, slot->filledBytes};
        taken = slot->taken;
        next = slot->next;
        done = slot->done;
        failed = slot->failed;
      }
    }
    if (!slot) {
      m_finished = true;  // all taken (or cancelled)
      break;
    }
    if (taken < filled) {
      const EntrySteps& e = slot->entries;
      // The first entry whose line ends at the limit or beyond: the entry
      // after it is at or beyond the limit.
      const std::uint32_t stop = e.FirstAtOrBeyond(taken + 1, filled, limit);
      const bool reached = stop < filled || next >= limit;
      const std::uint32_t offered = stop - taken;
      const std::uint32_t appended = AppendFromSlot(index, *slot, published, taken, offered);
      result.nLines += appended;
      m_next = taken + appended < filled ? e.At(taken + appended, published) : next;
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        slot->taken = taken + appended;
        wake = slot->full && slot->taken == slot->filled;
      }
      if (wake) m_forDrain.notify_all();
      if (appended < offered) {
        result.full = true;
        return result;
      }
      if (reached) return result;
      continue;
    }
    if (failed) {
      m_finished = true;
      break;
    }
    if (done) {
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_headStart += slot->total;
        ++m_head;
        m_headNumber.store(m_head, std::memory_order_release);
        // Waking a worker costs this thread a system call: it is done once
        // a quarter of the ring is free, not for every slot.
        wake = m_claimWaiting > 0 && !m_allClaimed &&
               m_claimNumber + std::max<std::size_t>(1, m_slots.size() / 4) <= m_head + m_slots.size();
      }
      // m_next is already behind its last entry; a segment without entries
      // leaves it where the one before ended.
      if (wake) m_forSlot.notify_one();  // more segments may be given out
    }
  }
  Cancel();
  result.finished = true;
  return result;
}

}  // namespace orvela::viewer
