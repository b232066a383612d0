// What the view keeps of searching: the last pattern (which is highlighted),
// the state of the last search for the status and the headless report, and,
// while a long search runs in slices, where it goes on.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/string.h"
#include "search/file_search.h"
#include "search/line_starts.h"
#include "search/pattern.h"
#include "viewer/line_positions.h"

namespace orvela::viewer {

// The line index as the search engine reads it: its count and positions.
class IndexStarts : public search::LineStarts {
 public:
  explicit IndexStarts(const LinePositions& index) : m_index(index) {}
  std::uint64_t Count() const override { return m_index.Count(); }
  std::uint64_t Position(std::uint64_t i) const override { return m_index.At(static_cast<std::uint32_t>(i)); }

 private:
  const LinePositions& m_index;
};

enum class SearchState { none, running, found, notFound, wrapped, error, cancelled };

// The name of a state in the headless report.
const char* SearchStateName(SearchState state);

struct ViewSearch {
  // The last pattern that compiled: repeated by n, N and an empty pattern,
  // and highlighted on every row.
  std::unique_ptr<search::Pattern> pattern;
  bool backward = false;       // the direction of the last (or running) search
  bool typedBackward = false;  // the direction of the last search typed: n keeps it, N reverses it
  SearchState state = SearchState::none;
  CString typed;          // what the last search was given, as typed
  CString message;        // what the last search said, if anything

  // After a match: its entry and the top line that showed it. While the top
  // line stays there, the next search starts from the match, so that n goes
  // on past a match the top line could not reach (on the last page).
  std::optional<std::uint64_t> matchEntry;
  int matchTop = -1;

  // While a search runs.
  std::unique_ptr<search::FileSearch> engine;
  std::uint64_t from = 0;       // the entry the search started from
  std::uint64_t startPos = 0;   // its position, for the progress
  bool wrapped = false;         // searching the part before the start (forward) or after it (backward)
  bool indexingToEnd = false;   // backward, wrapped: the index is taken to the file's end first
  std::uint64_t pos = 0;        // forward: the byte to go on from
  std::uint64_t end = 0;        // backward: the entry to go on below

  // The highlighted columns [begin, end) of each composed row.
  std::vector<std::vector<std::pair<int, int>>> rowSpans;
};

// The search's part of the status line: the pattern with its direction and
// what became of it ("/ERROR not found"); empty before any search.
CString SearchStatusText(const ViewSearch& search);

// The columns of a composed row that show the units [begin, end) of its
// line, composed from firstColumn on with tabs expanded to tabSize; empty
// when none of them is shown.
std::optional<std::pair<int, int>> ComposedColumns(std::u16string_view line, int firstColumn, unsigned tabSize,
                                                   std::size_t begin, std::size_t end, int rowLength);

}  // namespace orvela::viewer
