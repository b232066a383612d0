// Searching from the view: the prompts "/" and "?", n and N, a search that
// runs in slices between key presses with its progress in the prompt line,
// where a match puts the view, and the columns that show matches.
#include <algorithm>
#include <string>

#include "app/orvela_app.h"
#include "viewer/orvela_view.h"

using orvela::search::FileSearch;
using orvela::viewer::IndexStarts;
using orvela::viewer::SearchState;

namespace {

// Bytes a search looks at between two readings of the clock.
constexpr std::uint64_t kSearchStepBytes = 4 << 20;
// Bytes indexed at a time when a forward search goes past the index.
constexpr ULONGLONG kIndexStepBytes = 1 << 20;

CTSMStdioFile* TextFile() { return static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile; }

CString Text(const char16_t* s) { return CString(s); }

CString Number(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  return CString(std::u16string(digits.begin(), digits.end()));
}

// Held at 99 so that a search still running never shows 100%; 3 of 8 bytes show 37%, and an empty
// file shows 0% instead of dividing by zero.
CString Percent(std::uint64_t done, std::uint64_t total) {
  const std::uint64_t p = total == 0 ? 0 : std::min<std::uint64_t>(99, done * 100 / total);
  return CString(u"Searching\u2026 ") + Number(p) + CString(u"%");
}

}  // namespace

// Counts keys only while a search runs, so at other times the arrows and page keys still move the
// view.
bool COrvelaView::CancelsSearch(UINT vk) const {
  if (m_search.state != SearchState::running) return false;
  switch (vk) {
    case VK_ESCAPE: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
    case VK_LEFT: case VK_RIGHT:
      return true;
    default:
      return false;
  }
}

void COrvelaView::OpenSearchPrompt(bool backward) {
  m_prompt.Open(backward ? Text(u"?") : Text(u"/"), u"search", [this, backward](const CString& typed) {
    // Stored when the callback runs, not when the prompt opens; until then n and N keep the
    // direction of the search before.
    m_search.typedBackward = backward;
    StartSearch(typed, backward);
  });
}

void COrvelaView::RepeatSearch(bool reverse) {
  if (!m_search.pattern) {
    m_search.message = Text(u"No previous pattern");
    m_prompt.SetMessage(m_search.message);
    return;
  }
  // The empty text makes StartSearch reuse the stored pattern. typedBackward is only read here:
  // after a typed "?", n goes backward and N forward, however often N is pressed.
  StartSearch(CString(), reverse ? !m_search.typedBackward : m_search.typedBackward);
}

// Sets up the search from the top line or the last match, runs a first slice at once and leaves a
// longer search to the timer. An empty text repeats the last pattern.
void COrvelaView::StartSearch(const CString& typed, bool backward) {
  // The running search's timer and engine go first, before its pattern can be replaced below.
  if (m_search.state == SearchState::running) CancelSearch();
  if (typed.IsEmpty() && !m_search.pattern) {
    m_search.message = Text(u"No previous pattern");
    m_prompt.SetMessage(m_search.message);
    return;
  }
  if (!typed.IsEmpty()) {
    orvela::search::PatternError error;
    std::unique_ptr<orvela::search::Pattern> pattern = orvela::search::Pattern::Compile(typed.view(), error);
    if (!pattern) {
      // Nothing moves, and the last good pattern stays.
      m_search.state = SearchState::error;
      m_search.typed = typed;
      m_search.backward = backward;
      m_search.message = Text(u"Invalid pattern: ") + CString(error.message) + Text(u" at offset ") +
                         Number(error.offset);
      m_prompt.SetMessage(m_search.message);
      RefreshStatus();
      return;
    }
    // A different pattern forgets the last match and starts from the top line; the same one typed
    // again goes on past that match.
    if (!m_search.pattern || !(m_search.pattern->Typed() == typed.view())) m_search.matchEntry.reset();
    m_search.pattern = std::move(pattern);
  }
  m_search.typed = CString(m_search.pattern->Typed());
  m_search.backward = backward;
  m_search.message.Empty();
  m_search.engine = std::make_unique<FileSearch>(*TextFile(), *m_search.pattern);

  const IndexStarts starts(m_lineIndex);
  const std::uint64_t count = starts.Count();
  std::uint64_t from = m_nTopLine < 0 ? 0 : static_cast<std::uint64_t>(m_nTopLine);
  // With 100 entries and 20 rows, a match in entry 95 leaves the top line at 80. Starting from 80
  // would find 95 again, so the match counts as the start until the view scrolls.
  if (m_search.matchEntry && m_search.matchTop == m_nTopLine) from = *m_search.matchEntry;
  m_search.from = from;
  m_search.wrapped = false;
  m_search.indexingToEnd = false;
  if (!backward) {
    const std::uint64_t first = from + 1;
    // Forward starts at the entry after the start, or at the end of the indexed part when there is
    // none yet.
    m_search.pos = first < count ? starts.Position(first) : m_nextIndexPos;
    m_search.startPos = m_search.pos;
  } else {
    // The end is exclusive, so a backward search begins with the entry above the start.
    m_search.end = std::min(from, count);
    m_search.startPos = m_search.end < count ? starts.Position(m_search.end) : m_nextIndexPos;
  }
  m_search.state = SearchState::running;
  ComposePage();  // the new pattern's matches on the rows shown
  RunSearchSlice(kSearchFirstSliceMs);
  // A search that ended within the first slice has already left the running state in EndSearch and
  // needs no timer.
  if (m_search.state == SearchState::running) {
    SetTimer(kSearchTimerEvent, kSearchTimerIntervalMs, nullptr);
    ShowSearchProgress();
    RefreshStatus();
  }
}

void COrvelaView::ShowSearchProgress() {
  const std::uint64_t length = TextFile()->GetLength();
  std::uint64_t done = 0;
  const IndexStarts starts(m_lineIndex);
  if (!m_search.backward) {
    // In a file of 1000 bytes with the start at 600, position 800 gives 200 bytes done; after the
    // wrap, position 100 gives 400 + 100 = 500.
    done = m_search.wrapped ? length - m_search.startPos + m_search.pos : m_search.pos - m_search.startPos;
  } else {
    const std::uint64_t at = m_search.end < starts.Count() ? starts.Position(m_search.end) : m_nextIndexPos;
    // While the index is taken to the end, m_search.end is still 0 from the first part and would
    // count nearly the whole file as done, so only the first part counts.
    done = m_search.wrapped ? m_search.startPos + (m_search.indexingToEnd ? 0 : length - at) : m_search.startPos - at;
  }
  m_prompt.SetProgress(Percent(done, length), [this]() { CancelSearch(); });
}

// Does steps until the time is up or the search ends. The place to go on from lives in m_search,
// so the next slice resumes there.
void COrvelaView::RunSearchSlice(DWORD sliceMs) {
  if (m_search.state != SearchState::running) return;
  FileSearch& engine = *m_search.engine;
  // The unsigned difference of two tick counts stays right when the counter wraps to zero.
  const DWORD t0 = ::GetTickCount();
  // At least one step a slice, however slow the clock says it is.
  for (bool first = true; first || static_cast<DWORD>(::GetTickCount() - t0) < sliceMs; first = false) {
    const IndexStarts starts(m_lineIndex);
    // Read anew in each turn, since indexing during the search makes the index grow.
    const std::uint64_t count = starts.Count();
    if (!m_search.backward) {
      // Forward: to the end of the index, indexing on the way; then once
      // from the start up to where the search began.
      const std::uint64_t first = m_search.from + 1;
      // After the wrap the limit is the entry after the start, so the starting entry itself is
      // searched last.
      const std::uint64_t stop = !m_search.wrapped ? m_nextIndexPos : (first < count ? starts.Position(first) : m_nextIndexPos);
      if (m_search.pos >= stop) {
        if (!m_search.wrapped && IndexMoreForSearch(kIndexStepBytes)) continue;
        // With no entries at all there is no first position to wrap to, so the search ends here.
        if (m_search.wrapped || count == 0) return EndSearch(std::nullopt);
        m_search.wrapped = true;
        m_search.pos = starts.Position(0);
        continue;
      }
      const FileSearch::Result r = engine.Forward(starts, stop, m_search.pos, kSearchStepBytes);
      // EndSearch destroys the engine that the local reference names, so each call to it leaves
      // the function at once.
      if (r.outcome == FileSearch::Outcome::found) return EndSearch(r.entry);
      // A step that reached the limit without a match moves to it, and the next turn decides
      // between indexing, wrapping and ending.
      m_search.pos = r.outcome == FileSearch::Outcome::unfinished ? r.resume : stop;
    } else {
      // Backward: to the start; then the index is taken to the end of the
      // file, and searched from there down to where the search began.
      if (m_search.indexingToEnd) {
        if (IndexMoreForSearch(kIndexStepBytes)) continue;
        m_search.indexingToEnd = false;
        m_search.end = m_lineIndex.Count();
        continue;
      }
      // The first part runs down to entry 0; after the wrap the starting entry is the lower limit
      // and is included.
      const std::uint64_t first = m_search.wrapped ? m_search.from : 0;
      if (m_search.end <= first) {
        if (m_search.wrapped) return EndSearch(std::nullopt);
        m_search.wrapped = true;
        m_search.indexingToEnd = true;
        continue;
      }
      const FileSearch::Result r = engine.Backward(starts, m_nextIndexPos, first, m_search.end, kSearchStepBytes);
      if (r.outcome == FileSearch::Outcome::found) return EndSearch(r.entry);
      m_search.end = r.outcome == FileSearch::Outcome::unfinished ? r.resume : first;
    }
  }
  // Reached only when the time is up and the search goes on, as every ending returns above.
  ShowSearchProgress();
}

// No entry means nothing was found: the view stays where it is and the message stays in the prompt
// line. A plain match closes the prompt, a wrapped one says so there.
void COrvelaView::EndSearch(std::optional<std::uint64_t> entry) {
  KillTimer(kSearchTimerEvent);
  m_search.engine.reset();
  if (!entry) {
    m_search.state = SearchState::notFound;
    m_search.message = Text(u"Pattern not found");
    m_prompt.SetMessage(m_search.message);
    RefreshStatus();
    return;
  }
  m_search.state = m_search.wrapped ? SearchState::wrapped : SearchState::found;
  m_search.message = m_search.wrapped ? Text(u"search wrapped") : CString();
  ShowMatch(*entry);
  if (m_search.wrapped) {
    m_prompt.SetMessage(m_search.message);
  } else {
    m_prompt.Close();
  }
  RefreshStatus();
}

void COrvelaView::CancelSearch() {
  // Without this check a late cancel would overwrite the result of a search that has already
  // ended.
  if (m_search.state != SearchState::running) return;
  KillTimer(kSearchTimerEvent);
  m_search.engine.reset();
  m_search.state = SearchState::cancelled;
  m_search.message.Empty();
  m_prompt.Close();
  RefreshStatus();
}

void COrvelaView::ShowMatch(std::uint64_t entry) {
  // The match's line on top, as far as the bottom limit allows.
  const int count = static_cast<int>(m_lineIndex.Count());
  // With 100 entries and 20 rows the limit is 80: a match in entry 50 goes on top, one in entry 95
  // shows with 80 on top.
  const int bottom = count - m_nVisibleRows > 0 ? count - m_nVisibleRows : 0;
  const int top = static_cast<int>(entry) < bottom ? static_cast<int>(entry) : bottom;
  // The match's start within sight: the offset moves when the start lies
  // left of it, or right of the columns the window shows.
  FileSearch reader(*TextFile(), *m_search.pattern);
  const std::u16string line = reader.EntryText(IndexStarts(m_lineIndex), entry);
  // The search passed on only the entry, so the line is matched again to find where its first
  // match starts.
  const std::optional<orvela::search::Span> span = m_search.pattern->Find(line);
  if (span) {
    const int start = static_cast<int>(span->begin);
    RECT client{};
    GetClientRect(&client);
    int shownColumns = 0;
    {
      CClientDC dc(this);
      dc.SelectObject(&m_font);
      const int width = dc.GetTextExtent(CString(u"x")).cx;
      shownColumns = width > 0 ? (client.right - client.left) / width : 0;
    }
    // Asks for the column of the match's first unit alone, with a row length too large to clip it.
    // Tabs count here: after two tabs of 8, unit 2 stands in column 16.
    const std::optional<std::pair<int, int>> at =
        orvela::viewer::ComposedColumns(line, m_nFirstColumn, m_nTabSize, span->begin, span->begin + 1, 1 << 30);
    // The offset counts units of the line, not expanded columns, so the start can be assigned to
    // it directly.
    if (start < m_nFirstColumn || !at || at->first >= shownColumns)
      m_nFirstColumn = std::min(start, kMaxFirstColumn);
  }
  // Kept as a pair: StartSearch goes on from the entry only while the top line is still this one.
  m_search.matchEntry = entry;
  m_search.matchTop = top;
  m_nTopLine = top;
  ComposePage();
  UpdateScrollBar();
}

// The row's text must be composed before this call, since its length clips the spans. Matching
// runs on the whole line, so a match that begins left of the offset still marks its visible part.
void COrvelaView::MarkMatches(int row, std::u16string_view line) {
  if (static_cast<int>(m_search.rowSpans.size()) <= row) m_search.rowSpans.resize(static_cast<std::size_t>(row) + 1);
  std::vector<std::pair<int, int>>& spans = m_search.rowSpans[static_cast<std::size_t>(row)];
  spans.clear();
  if (!m_search.pattern) return;
  const int length = m_rowText[row].GetLength();
  for (const orvela::search::Span& s : m_search.pattern->FindAll(line))
    if (auto columns = orvela::viewer::ComposedColumns(line, m_nFirstColumn, m_nTabSize, s.begin, s.end, length))
      spans.push_back(*columns);
}
