// A text file opened as the viewer opens it, with its line index made by a
// plain loop over ReadString, and the two ways to list the entries that match
// a pattern: that loop again, and FileSearch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "search/file_search.h"
#include "search/line_starts.h"
#include "textfile/tsm_stdio_file.h"

namespace orvela::testing {

class VectorStarts : public search::LineStarts {
 public:
  std::vector<ULONGLONG> positions;
  std::uint64_t Count() const override { return positions.size(); }
  std::uint64_t Position(std::uint64_t i) const override { return positions[i]; }
};

class IndexedFile {
 public:
  static constexpr UINT kFlags = CFile::modeRead | CFile::shareDenyWrite;

  // False when the file does not open.
  bool Open(const std::string& path) {
    if (!file.Open(CString::FromUtf8(path), kFlags, nullptr)) return false;
    char16_t line[search::FileSearch::kReadCapacity + 1];
    texts.clear();
    starts.positions.clear();
    for (;;) {
      const ULONGLONG p = file.GetReadPosition();
      UINT length = 0;
      if (!file.ReadString(line, search::FileSearch::kReadCapacity, length)) break;
      starts.positions.push_back(p);
      texts.emplace_back(line, length);
    }
    endPos = file.GetReadPosition();
    return true;
  }

  // The entries whose text matches, by reading every one.
  std::vector<std::uint64_t> MatchesByReading(const search::Pattern& pattern) const {
    std::vector<std::uint64_t> found;
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (pattern.Matches(texts[i])) found.push_back(i);
    return found;
  }

  // The entries that FileSearch finds going forward from entry 0, each
  // search begun behind the last match and given budget bytes per call.
  std::vector<std::uint64_t> MatchesForward(const search::Pattern& pattern, std::uint64_t budget = ~0ULL) {
    search::FileSearch s(file, pattern);
    std::vector<std::uint64_t> found;
    std::uint64_t pos = starts.Count() ? starts.Position(0) : endPos;
    while (pos < endPos) {
      const auto r = s.Forward(starts, endPos, pos, budget);
      if (r.outcome == search::FileSearch::Outcome::notFound) break;
      if (r.outcome == search::FileSearch::Outcome::unfinished) {
        pos = r.resume;
        continue;
      }
      found.push_back(r.entry);
      pos = r.entry + 1 < starts.Count() ? starts.Position(r.entry + 1) : endPos;
    }
    entriesRead = s.EntriesRead();
    return found;
  }

  // The same, going backward from the last entry; returned in file order.
  std::vector<std::uint64_t> MatchesBackward(const search::Pattern& pattern, std::uint64_t budget = ~0ULL) {
    search::FileSearch s(file, pattern);
    std::vector<std::uint64_t> found;
    std::uint64_t end = starts.Count();
    while (end > 0) {
      const auto r = s.Backward(starts, endPos, 0, end, budget);
      if (r.outcome == search::FileSearch::Outcome::notFound) break;
      if (r.outcome == search::FileSearch::Outcome::unfinished) {
        end = r.resume;
        continue;
      }
      found.insert(found.begin(), r.entry);
      end = r.entry;
    }
    return found;
  }

  CTSMStdioFile file;
  VectorStarts starts;
  std::vector<std::u16string> texts;
  ULONGLONG endPos = 0;
  std::uint64_t entriesRead = 0;
};

}  // namespace orvela::testing
