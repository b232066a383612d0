// Looks for the entries of the line index whose text matches a pattern, in a
// bounded amount of work per call so that a search of a large file can be
// spread over many. The text of an entry is what ReadString gives for it with
// the viewer's capacity; a match lies within one entry.
//
// A literal (and the literal that an expression requires) is looked for in
// the raw bytes of the read window (RawNeedle); only an entry where the bytes
// fit, or whose bytes are irregular (a CR inside the line), is read as
// text and matched. Without such a literal every entry is read and matched.
// The search holds the read window, the pattern and one line of text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "search/line_starts.h"
#include "search/pattern.h"
#include "search/raw_needle.h"
#include "textfile/tsm_stdio_file.h"

namespace orvela::search {

class FileSearch {
 public:
  // The capacity that the viewer reads its lines with.
  static constexpr UINT kReadCapacity = 2047;

  FileSearch(CTSMStdioFile& file, const Pattern& pattern);

  enum class Outcome { found, notFound, unfinished };
  struct Result {
    Outcome outcome;
    std::uint64_t entry;   // found: the entry that matches
    std::uint64_t resume;  // unfinished: where to go on (see each call)
  };

  // The first entry, from the one that holds byte pos up to the last one
  // indexed, whose text matches. endPos is where the bytes of the last entry
  // end. After about budget bytes the call returns unfinished, with the byte
  // position to pass as pos to go on.
  Result Forward(const LineStarts& starts, std::uint64_t endPos, std::uint64_t pos, std::uint64_t budget);

  // The last entry below end, and at or above first, whose text matches;
  // unfinished after about budget bytes, with the end to pass to go on.
  Result Backward(const LineStarts& starts, std::uint64_t endPos, std::uint64_t first, std::uint64_t end,
                  std::uint64_t budget);

  // The text of entry i, as the viewer shows it before composition.
  std::u16string EntryText(const LineStarts& starts, std::uint64_t i);

  // Raw bytes looked at and entries read as text so far, for tests and benchmarks.
  std::uint64_t EntriesRead() const { return m_entriesRead; }

 private:
  bool EntryMatches(const LineStarts& starts, std::uint64_t i);
  std::uint64_t EntryEnd(const LineStarts& starts, std::uint64_t i, std::uint64_t endPos) const;
  Result ForwardByEntries(const LineStarts& starts, std::uint64_t endPos, std::uint64_t pos, std::uint64_t budget);

  CTSMStdioFile& m_file;
  const Pattern& m_pattern;
  std::optional<RawNeedle> m_needle;
  std::uint64_t m_entriesRead = 0;
};

}  // namespace orvela::search
