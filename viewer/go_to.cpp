// Go to a line, a percentage of the file or its end. A target beyond the
// indexed part is reached by indexing on the way, in slices on a timer of its
// own, with the progress in the prompt line; Escape cancels it.
#include "viewer/go_to.h"

#include "app/orvela_app.h"
#include "viewer/orvela_view.h"

namespace {

constexpr UINT kGoToTimerEvent = 3;  // beside indexing's 1 and searching's 2
constexpr UINT kGoToIntervalMs = 10;  // the viewer serves its messages between slices
constexpr DWORD kGoToSliceMs = 100;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

CTSMStdioFile* File() { return static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile; }

CString Number(ULONGLONG n) { return CString::FromUtf8(std::to_string(n)); }

}  // namespace

std::optional<GoToTarget> ParseGoTo(const CString& text) {
  int first = 0, last = text.GetLength();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  if (first == last) return std::nullopt;
  if (last - first == 1 && text[first] == u'$') return GoToTarget{GoToTarget::Kind::End, 0};
  GoToTarget target;
  if (text[last - 1] == u'%') {
    target.kind = GoToTarget::Kind::Percent;
    --last;
  }
  if (first == last || last - first > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = first; i < last; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
  }
  if (target.kind == GoToTarget::Kind::Percent && value > 100) return std::nullopt;
  target.value = value;
  return target;
}

void COrvelaView::OpenGoTo() {
  m_prompt.Open(CString(u"Go to line:"), u"goto", [this](const CString& text) {
    std::optional<GoToTarget> target = ParseGoTo(text);
    if (!target) {
      m_prompt.SetMessage(CString(u"Go to: a line number, N% or $"));
      return;
    }
    GoTo(*target);
  });
}

namespace {

// The entry at or before a byte position: the last whose start is not beyond
// it (the first entry when none is).
UINT EntryAtOrBefore(const orvela::viewer::LinePositions& index, ULONGLONG byte) {
  const UINT above = index.LowerBound(byte + 1);  // the first that starts beyond it
  return above > 0 ? above - 1 : 0;
}

}  // namespace

// Whether the target's page lies within the indexed part (or the index can
// grow no more, so that it is reached as far as it goes).
static bool Reached(COrvelaView& v, const GoToTarget& t, ULONGLONG length) {
  if (v.m_nTimerId == 0 || v.m_lineIndex.Count() >= v.m_nMaxLines) return true;
  const UINT rows = v.m_nVisibleRows > 0 ? static_cast<UINT>(v.m_nVisibleRows) : 0;
  // The target with a full page below it, so that it can be the top line.
  const auto pageIndexed = [&](UINT entry) { return v.m_lineIndex.Count() - entry >= rows; };
  switch (t.kind) {
    case GoToTarget::Kind::Line: {
      UINT entry = 0;
      return v.m_numbers.EntryOfLine(t.value == 0 ? 1 : t.value, v.m_lineIndex.Count(), entry) && pageIndexed(entry);
    }
    case GoToTarget::Kind::Percent: {
      if (t.value >= 100 || v.m_lineIndex.Count() == 0) return false;
      const ULONGLONG byte = length / 100 * t.value + length % 100 * t.value / 100;
      return v.m_nextIndexPos > byte && pageIndexed(EntryAtOrBefore(v.m_lineIndex, byte));
    }
    case GoToTarget::Kind::End:
      return false;
  }
  return true;
}

void COrvelaView::GoTo(const GoToTarget& target) {
  if (!m_lineIndex.IsReserved()) return;
  const ULONGLONG length = File()->GetLength();
  if (!Reached(*this, target, length)) {
    m_goTo = target;
    m_nGoToTimer = SetTimer(kGoToTimerEvent, kGoToIntervalMs, nullptr);
    if (m_nGoToTimer == 0) {
      m_goTo.reset();
      FinishGoTo();
      return;
    }
    GoToSlice();
    return;
  }
  m_goTo = target;
  FinishGoTo();
}

void COrvelaView::GoToSlice() {
  if (!m_goTo) return;
  const GoToTarget target = *m_goTo;
  const ULONGLONG length = File()->GetLength();
  const bool atEnd = IndexSlice(::GetTickCount(), kGoToSliceMs,
                                [&]() { return Reached(*this, target, length); });
  if (atEnd) m_bIndexAtEnd = TRUE;
  if (atEnd || Reached(*this, target, length)) {
    FinishGoTo();
    return;
  }
  UpdateScrollBar();
  const ULONGLONG done = length == 0 ? 100 : (m_nextIndexPos >= length ? 100 : m_nextIndexPos * 100 / length);
  CString what = target.kind == GoToTarget::Kind::Line      ? CString(u"line ") + Number(target.value)
                 : target.kind == GoToTarget::Kind::Percent ? Number(target.value) + CString(u"%")
                                                            : CString(u"the end");
  m_prompt.SetProgress(CString(u"Go to ") + what + CString(u": indexing, ") + Number(done) +
                           CString(u"% (Escape cancels)"),
                       [this]() {
                         // Nothing moves; what was indexed stays.
                         if (m_nGoToTimer) KillTimer(m_nGoToTimer);
                         m_nGoToTimer = 0;
                         m_goTo.reset();
                       });
  RefreshStatus();
}

void COrvelaView::FinishGoTo() {
  if (m_nGoToTimer) KillTimer(m_nGoToTimer);
  m_nGoToTimer = 0;
  if (m_prompt.GetState() == CPromptLine::State::Busy) m_prompt.Close();
  if (!m_goTo) return;
  const GoToTarget target = *m_goTo;
  m_goTo.reset();
  const int last = LastPageTop();
  int top = last;
  switch (target.kind) {
    case GoToTarget::Kind::Line: {
      UINT entry = 0;
      if (m_numbers.EntryOfLine(target.value == 0 ? 1 : target.value, m_lineIndex.Count(), entry))
        top = entry < static_cast<UINT>(last) ? static_cast<int>(entry) : last;
      break;
    }
    case GoToTarget::Kind::Percent: {
      if (m_lineIndex.Count() == 0) break;
      const ULONGLONG length = File()->GetLength();
      const ULONGLONG byte = length / 100 * target.value + length % 100 * target.value / 100;
      UINT entry = EntryAtOrBefore(m_lineIndex, byte);
      // The line that holds the byte, from its start.
      UINT start = 0;
      if (m_numbers.EntryOfLine(m_numbers.LineOf(entry, m_lineIndex.Count()), m_lineIndex.Count(), start)) entry = start;
      top = entry < static_cast<UINT>(last) ? static_cast<int>(entry) : last;
      break;
    }
    case GoToTarget::Kind::End:
      break;
  }
  if (top < m_nTopLine) LeaveFollow();
  SetTopLine(top);
  if (!NumberingWanted()) return;
  // SetTopLine composes only when the top line changed; the status line
  // may have changed all the same (lines found).
  RefreshStatus();
}
