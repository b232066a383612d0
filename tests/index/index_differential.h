// Indexing a file both ways, the buffer form of ReadString one call at a time
// and SkipLine or SkipLines, and the first difference between them in words
// (empty when they agree). Used by the differential tests and the fuzz target,
// so it needs no test framework.
#pragma once
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "textfile/tsm_stdio_file.h"
#include "viewer/index_filling.h"
#include "viewer/line_positions.h"

namespace orvela::indexcheck {

constexpr UINT kViewerFlags = CFile::modeRead | CFile::shareDenyWrite;

// What one call did to the object.
struct Call {
  ULONGLONG before = 0;
  ULONGLONG after = 0;
  bool delivered = false;  // ReadString gave the buffer, not null
  long long chunk = 0;     // m_chunk's size after the call
  std::u16string text;     // ReadString only
};

inline bool operator==(const Call& a, const Call& b) {
  return a.before == b.before && a.after == b.after && a.delivered == b.delivered && a.chunk == b.chunk;
}

inline Call CallReadString(CTSMStdioFile& f, UINT nMax) {
  std::vector<char16_t> buf(static_cast<std::size_t>(nMax) + 1, u'#');
  Call c;
  c.before = f.GetReadPosition();
  c.delivered = f.ReadString(buf.data(), nMax) != nullptr;
  if (c.delivered) c.text = buf.data();
  c.after = f.GetReadPosition();
  c.chunk = f.m_chunk.GetSize();
  return c;
}

inline Call CallSkipLine(CTSMStdioFile& f, UINT nMax) {
  Call c;
  c.before = f.GetReadPosition();
  c.delivered = f.SkipLine(nMax) != FALSE;
  c.after = f.GetReadPosition();
  c.chunk = f.m_chunk.GetSize();
  return c;
}

inline std::string Show(const Call& c) {
  std::ostringstream s;
  s << "{before " << c.before << ", after " << c.after << ", " << (c.delivered ? "delivered" : "null")
    << ", chunk " << c.chunk << "}";
  return s.str();
}

inline std::string Mismatch(const std::string& where, std::size_t k, const Call& reference, const Call& skip) {
  return where + ": call " + std::to_string(k) + ": ReadString " + Show(reference) + ", skip " +
         Show(skip);
}

// A small deterministic generator, the same on every platform.
class Steps {
 public:
  explicit Steps(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint64_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t m_state;
};

// Up to maxCalls calls in lockstep from where both objects stand, ending
// after callsAtEnd calls that returned null. With mixSeed, the skipping
// object also takes some lines with ReadString, whose text must then be the
// reference's, as composition does between index ticks.
inline std::string CompareCalls(CTSMStdioFile& reference, CTSMStdioFile& skipping, UINT nMax,
                                const std::string& where, std::size_t maxCalls = 1u << 22,
                                int callsAtEnd = 2, std::uint64_t mixSeed = 0) {
  Steps mix(mixSeed);
  for (std::size_t k = 0; k < maxCalls; ++k) {
    const Call r = CallReadString(reference, nMax);
    const bool read = mixSeed != 0 && mix.Below(4) == 0;
    const Call s = read ? CallReadString(skipping, nMax) : CallSkipLine(skipping, nMax);
    if (!(r == s)) return Mismatch(where + (read ? " (read)" : ""), k, r, s);
    if (read && r.text != s.text) return where + ": call " + std::to_string(k) + ": texts differ";
    if (!r.delivered && --callsAtEnd <= 0) return {};
  }
  return {};
}

// The viewer's index: the read position before every call that delivered,
// up to the first null one, the position after that, and m_chunk's size.
struct Index {
  std::vector<ULONGLONG> entries;
  ULONGLONG endOfFilePos = 0;  // the position before the null call
  ULONGLONG finalPos = 0;      // after it
  long long chunk = 0;
};

inline Index IndexByReadString(CTSMStdioFile& f, UINT nMax, std::size_t maxLines) {
  Index index;
  std::vector<char16_t> buf(static_cast<std::size_t>(nMax) + 1);
  while (index.entries.size() < maxLines) {
    const ULONGLONG p = f.GetReadPosition();
    if (!f.ReadString(buf.data(), nMax)) {
      index.endOfFilePos = p;
      break;
    }
    index.entries.push_back(p);
  }
  index.finalPos = f.GetReadPosition();
  index.chunk = f.m_chunk.GetSize();
  return index;
}

// The same index from SkipLines, in batches of batchLines lines or
// budgetBytes bytes.
inline Index IndexBySkipLines(CTSMStdioFile& f, UINT nMax, std::size_t maxLines, UINT batchLines,
                              ULONGLONG budgetBytes) {
  Index index;
  std::vector<ULONGLONG> batch(batchLines);
  while (index.entries.size() < maxLines) {
    const UINT room = static_cast<UINT>(std::min<std::size_t>(batchLines, maxLines - index.entries.size()));
    const CTSMStdioFile::SkippedLines got = f.SkipLines(nMax, batch.data(), room, budgetBytes);
    index.entries.insert(index.entries.end(), batch.begin(), batch.begin() + got.nLines);
    if (got.bEndOfFile) {
      index.endOfFilePos = got.endOfFilePos;
      break;
    }
    if (got.nLines == 0) return index;  // cannot happen: no progress would loop for ever
  }
  index.finalPos = f.GetReadPosition();
  index.chunk = f.m_chunk.GetSize();
  return index;
}

// Fills a compact index of maxLines entries batch by batch with
// fill(positions) until the end of the file, a full index or a batch without
// lines, and reads it back entry by entry.
template <class Fill>
Index FillAndReadBack(CTSMStdioFile& f, std::size_t maxLines, Fill fill) {
  Index index;
  orvela::viewer::LinePositions positions;
  const auto capacity = static_cast<std::uint32_t>(std::min<std::size_t>(maxLines, 0x7FFFFFFF));
  if (!positions.Reserve(capacity)) return index;
  for (;;) {
    const CTSMStdioFile::SkippedLines got = fill(positions);
    if (got.bEndOfFile) {
      index.endOfFilePos = got.endOfFilePos;
      break;
    }
    if (positions.Count() == capacity || got.nLines == 0) break;
  }
  for (std::uint32_t i = 0; i < positions.Count(); ++i) index.entries.push_back(positions.At(i));
  index.finalPos = f.GetReadPosition();
  index.chunk = f.m_chunk.GetSize();
  return index;
}

// The same index as the viewer keeps it: skipped into the compact index, in
// blocks of budgetBytes bytes.
inline Index IndexIntoLinePositions(CTSMStdioFile& f, UINT nMax, std::size_t maxLines, ULONGLONG budgetBytes) {
  return FillAndReadBack(f, maxLines, [&](orvela::viewer::LinePositions& positions) {
    return orvela::viewer::SkipLinesInto(f, positions, nMax, budgetBytes);
  });
}

// The same index from worker threads, as the viewer takes it: segments of
// the shape's size (so that their boundaries fall on every kind of byte),
// taken in blocks of budgetBytes bytes, into an index of maxLines entries.
// An error when the workers did not start where they should.
inline std::string IndexByWorkers(CTSMStdioFile& f, UINT nMax, std::size_t maxLines, ULONGLONG budgetBytes,
                                  const orvela::viewer::ParallelIndexShape& shape, Index& index, ULONGLONG& taken) {
  orvela::viewer::IndexFiller filler;
  const ULONGLONG start = f.GetReadPosition();
  bool started = false, running = false;
  index = FillAndReadBack(f, maxLines, [&](orvela::viewer::LinePositions& positions) {
    if (!started) {
      filler.Start(f, nMax, start, positions, shape, 0);
      started = true;
      running = filler.Running();
    }
    const CTSMStdioFile::SkippedLines got = filler.Fill(f, positions, nMax, budgetBytes);
    if (got.bEndOfFile || got.nLines == 0 || positions.Count() == positions.Capacity()) filler.Stop();
    return got;
  });
  const bool lfIsByte = f.Encoding() != orvela::textfile::TextEncoding::singleByte || f.TextCodePage().LfIsAscii();
  if (started && running != (lfIsByte && f.GetLength() > start))
    return std::string("the workers ") + (running ? "started" : "did not start");
  taken = filler.TakenFromWorkers();
  return {};
}

inline std::string CompareIndexes(const Index& reference, const Index& skipped, const std::string& where,
                                  bool chunkToo = true) {
  const std::size_t n = std::min(reference.entries.size(), skipped.entries.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (reference.entries[i] != skipped.entries[i])
      return where + ": entry " + std::to_string(i) + " is " + std::to_string(skipped.entries[i]) +
             ", not " + std::to_string(reference.entries[i]);
  }
  std::ostringstream s;
  if (reference.entries.size() != skipped.entries.size())
    s << where << ": " << skipped.entries.size() << " entries, not " << reference.entries.size();
  else if (reference.endOfFilePos != skipped.endOfFilePos)
    s << where << ": the end found at " << skipped.endOfFilePos << ", not " << reference.endOfFilePos;
  else if (reference.finalPos != skipped.finalPos)
    s << where << ": ends at " << skipped.finalPos << ", not " << reference.finalPos;
  else if (chunkToo && reference.chunk != skipped.chunk)
    s << where << ": chunk " << skipped.chunk << ", not " << reference.chunk;
  return s.str();
}

// The workers' index against the reference, entry for entry (the chunk of
// the viewer's object is not theirs to grow): in segments small enough that
// their boundaries fall on every byte of a small file, with slots so small
// that workers wait for the viewer, in blocks of one line and of any size,
// and with the index's capacity reached among the workers' entries.
inline std::string CompareWorkers(const CString& path, UINT nMax, std::size_t maxLines, const Index& reference,
                                  const std::string& where) {
  std::uint64_t length = 0;
  {
    CTSMStdioFile f;
    if (!f.Open(path, kViewerFlags)) return "cannot open the file";
    length = f.GetLength();
  }
  std::vector<orvela::viewer::ParallelIndexShape> shapes;
  const std::uint64_t sizes[] = {length <= 1024 ? 1u : length <= 65536 ? 7u : 997u,
                                 length <= 1024 ? 3u : length <= 65536 ? 61u : 65539u};
  // Small windows, so that lines and the searches for line feeds cross them;
  // the first with the workers waiting for the file to be read into the page
  // cache, as from a disk.
  shapes.push_back({3, sizes[0], 0, 4096, true});
  shapes.push_back({2, sizes[1], 2, 640});
  shapes.push_back({4, 0, 0, 0});
  const ULONGLONG budgets[] = {~ULONGLONG{0}, 1, 3000};
  ULONGLONG taken[3] = {0, 0, 0};  // entries from the workers, shape by shape
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    CTSMStdioFile f;
    if (!f.Open(path, kViewerFlags)) return "cannot open the file";
    Index workers;
    const std::string shown = where + ", " + std::to_string(shapes[i].threads) + " workers, segments of " +
                              std::to_string(shapes[i].segmentBytes) + " bytes, slots of " +
                              std::to_string(shapes[i].slotEntries) + ", blocks of " + std::to_string(budgets[i]) +
                              (shapes[i].fillPageCache ? ", the page cache filled ahead" : "");
    if (auto e = IndexByWorkers(f, nMax, maxLines, budgets[i], shapes[i], workers, taken[i]); !e.empty())
      return shown + ": " + e;
    if (auto e = CompareIndexes(reference, workers, shown, false); !e.empty()) return e;
  }
  // Smaller segments only give the workers more of the file, whatever their
  // window: where those of the default shape measured lines, so did they.
  if (taken[2] > 0 && (taken[0] == 0 || taken[1] == 0))
    return where + ": workers with small windows gave no entry, those with the default one " + std::to_string(taken[2]);
  // Full at a third of the entries, and one before the end.
  for (std::size_t capacity : {reference.entries.size() / 3, reference.entries.size() - 1}) {
    if (reference.entries.empty() || capacity == 0 || capacity >= maxLines) continue;
    Index limited, workers;
    {
      CTSMStdioFile r;
      if (!r.Open(path, kViewerFlags)) return "cannot open the file";
      limited = IndexByReadString(r, nMax, capacity);
    }
    CTSMStdioFile f;
    if (!f.Open(path, kViewerFlags)) return "cannot open the file";
    const std::string shown = where + ", workers, index full at " + std::to_string(capacity);
    ULONGLONG fromWorkers = 0;
    if (auto e = IndexByWorkers(f, nMax, capacity, 3000, shapes[0], workers, fromWorkers); !e.empty())
      return shown + ": " + e;
    if (auto e = CompareIndexes(limited, workers, shown, false); !e.empty()) return e;
  }
  return {};
}

// Opens the file twice; an empty string when both opened.
inline std::string OpenBoth(const CString& path, CTSMStdioFile& a, CTSMStdioFile& b) {
  if (!a.Open(path, kViewerFlags) || !b.Open(path, kViewerFlags)) return "cannot open the file";
  return {};
}

// Every check on one file at one capacity: calls in lockstep on fresh
// objects, mixed with reads, the whole index in several batch shapes, and
// calls after seeks to entries, to arbitrary bytes and beyond the end.
inline std::string CompareFile(const CString& path, UINT nMax, std::uint64_t seed,
                               std::size_t maxLines = 1u << 22) {
  std::string where = "capacity " + std::to_string(nMax);
  {
    CTSMStdioFile r, s;
    if (auto e = OpenBoth(path, r, s); !e.empty()) return e;
    if (auto e = CompareCalls(r, s, nMax, where + ", fresh", maxLines); !e.empty()) return e;
  }
  {
    CTSMStdioFile r, s;
    if (auto e = OpenBoth(path, r, s); !e.empty()) return e;
    if (auto e = CompareCalls(r, s, nMax, where + ", mixed", maxLines, 2, seed | 1); !e.empty()) return e;
  }
  Index reference;
  {
    CTSMStdioFile r;
    if (!r.Open(path, kViewerFlags)) return "cannot open the file";
    reference = IndexByReadString(r, nMax, maxLines);
  }
  const struct {
    UINT lines;
    ULONGLONG budget;
  } shapes[] = {{7, ~0ULL}, {4096, ~0ULL}, {1000, 3000}};
  for (const auto& shape : shapes) {
    CTSMStdioFile s;
    if (!s.Open(path, kViewerFlags)) return "cannot open the file";
    const Index skipped = IndexBySkipLines(s, nMax, maxLines, shape.lines, shape.budget);
    const std::string e = CompareIndexes(reference, skipped,
                                         where + ", batches of " + std::to_string(shape.lines) +
                                             " lines or " + std::to_string(shape.budget) + " bytes");
    if (!e.empty()) return e;
  }
  for (const ULONGLONG budget : {ULONGLONG{1}, ULONGLONG{3000}, ~ULONGLONG{0}}) {
    CTSMStdioFile s;
    if (!s.Open(path, kViewerFlags)) return "cannot open the file";
    const Index kept = IndexIntoLinePositions(s, nMax, maxLines, budget);
    const std::string e =
        CompareIndexes(reference, kept, where + ", the compact index in blocks of " + std::to_string(budget) + " bytes");
    if (!e.empty()) return e;
  }
  if (auto e = CompareWorkers(path, nMax, maxLines, reference, where); !e.empty()) return e;
  // Seeks, in a shuffled order, on objects whose windows and chunks carry the
  // history of everything before.
  CTSMStdioFile r, s;
  if (auto e = OpenBoth(path, r, s); !e.empty()) return e;
  const ULONGLONG length = r.GetLength();
  Steps steps(seed);
  std::vector<ULONGLONG> targets = {0, 1, 2, 3, length, length + 1, length + 5000};
  for (int i = 0; i < 24 && !reference.entries.empty(); ++i)
    targets.push_back(reference.entries[steps.Below(reference.entries.size())]);
  for (int i = 0; i < 24; ++i) targets.push_back(steps.Below(static_cast<std::size_t>(length) + 1));
  for (std::size_t i = targets.size(); i > 1; --i) std::swap(targets[i - 1], targets[steps.Below(i)]);
  for (ULONGLONG t : targets) {
    r.Seek(static_cast<LONGLONG>(t), CFile::begin);
    s.Seek(static_cast<LONGLONG>(t), CFile::begin);
    const std::string e = CompareCalls(r, s, nMax, where + ", after a seek to " + std::to_string(t), 40, 1);
    if (!e.empty()) return e;
  }
  return {};
}

}  // namespace orvela::indexcheck
