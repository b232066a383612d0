/*
 * Puts a search's state into words and maps a stretch of a line to the columns of its row on
 * screen. The functions work from their arguments alone and keep nothing between calls. The view
 * uses the column mapping both to highlight matches and to decide whether a match is in sight.
 */
#include "viewer/view_search.h"

namespace orvela::viewer {

const char* SearchStateName(SearchState state) {
  switch (state) {
    case SearchState::none: return "none";
    case SearchState::running: return "running";
    case SearchState::found: return "found";
    case SearchState::notFound: return "not-found";
    case SearchState::wrapped: return "wrapped";
    case SearchState::error: return "error";
    case SearchState::cancelled: return "cancelled";
  }
  return "none";
}

CString SearchStatusText(const ViewSearch& search) {
  if (search.state == SearchState::none) return CString();
  CString text(search.backward ? u"?" : u"/");
  text += search.typed;
  switch (search.state) {
    case SearchState::running: return CString(u"searching ") + text;
    case SearchState::notFound: return text + CString(u" not found");
    case SearchState::wrapped: return text + CString(u" wrapped");
    case SearchState::error: return text + CString(u" invalid");
    case SearchState::cancelled: return text + CString(u" cancelled");
    default: return text;
  }
}

std::optional<std::pair<int, int>> ComposedColumns(std::u16string_view line, int firstColumn, unsigned tabSize,
                                                   std::size_t begin, std::size_t end, int rowLength) {
  const std::size_t first = static_cast<std::size_t>(firstColumn < 0 ? 0 : firstColumn);
  if (begin < first) begin = first;
  if (begin >= end || begin >= line.size()) return std::nullopt;
  // The composed column of every unit from the first shown, as composition
  // places them: one for a character, the tab's fill for a tab.
  unsigned column = 0;
  int b = -1;
  for (std::size_t k = first; k < line.size() && k < end; ++k) {
    if (k == begin) b = static_cast<int>(column);
    // A tab's fill is measured from the first unit shown. With tabs of 4, the b of "a, tab, b" is
    // in column 4 from offset 0 (1 + 3) and from offset 1 (0 + 4). Tab size 0 gives no width and
    // avoids the division.
    column += line[k] == u'\t' ? (tabSize == 0 ? 0 : tabSize - column % tabSize) : 1;
  }
  const int e = static_cast<int>(column) < rowLength ? static_cast<int>(column) : rowLength;
  // Nothing is left when the stretch starts past the row's end or has no width.
  if (b < 0 || b >= e) return std::nullopt;
  return std::make_pair(b, e);
}

}  // namespace orvela::viewer
