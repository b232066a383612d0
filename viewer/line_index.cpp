// The line index: the read position of every line, built by a first pass of
// about two seconds and then by timer ticks between the user's actions.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "app/input_opening.h"
#include "app/orvela_app.h"
#include "app/resource.h"
#include "platform/file_service.h"
#include "platform/wide_char.h"
#include "settings/settings_table.h"
#include "viewer/follow_pace.h"
#include "viewer/index_filling.h"
#include "viewer/orvela_view.h"

namespace {

constexpr DWORD kFirstPassMs = 2000;
constexpr DWORD kTickWorkMs = 100;
// Input that is still arriving: the first pass waits this long, in all, for
// a first screenful of it.
constexpr auto kFirstScreenWait = std::chrono::milliseconds(100);

COrvelaApp* App() { return static_cast<COrvelaApp*>(AfxGetApp()); }

// How much is indexed between two readings of the clock: at least one line,
// and further lines while the read position has moved less than Bytes() since
// the batch began. The size doubles after every batch that the clock did not
// see (0 ms), up to kMaxBatchBytes, and halves after one that took more than
// 1 ms. A clock that moves at every reading therefore keeps the batch at one
// line, and a pass or tick ends within about a batch of its time.
class IndexBatch {
 public:
  explicit IndexBatch(DWORD start) : m_last(start) {}
  ULONGLONG Bytes() const { return m_bytes; }
  void Measure(DWORD now) {
    const DWORD took = now - m_last;
    m_last = now;
    if (took == 0)
      m_bytes = m_bytes * 2 < kMaxBatchBytes ? m_bytes * 2 : kMaxBatchBytes;
    else if (took > 1)
      m_bytes = m_bytes / 2 > 1 ? m_bytes / 2 : 1;
  }

 private:
  static constexpr ULONGLONG kMaxBatchBytes = 256 * 1024;
  ULONGLONG m_bytes = 1;
  DWORD m_last;
};


}  // namespace

BOOL COrvelaView::AllocateLineIndex() {
  constexpr const SettingRow& maxNumLines = Setting(u"Alloc", u"MaxNumLines");
  char16_t text[maxNumLines.capacity];
  ReadSetting(maxNumLines, text, App()->m_strIniPath);
  const long long capacity = orvela::platform::WideToInt(text);
  // A negative capacity cannot be honoured; it is treated like an allocation
  // that failed.
  bool reserved = false;
  if (capacity >= 0) {
    m_nMaxLines = static_cast<UINT>(capacity);
    reserved = m_lineIndex.Reserve(m_nMaxLines);
  }
  if (!reserved) {
    AfxMessageBox(IDS_OUT_OF_MEMORY, MB_OK, static_cast<UINT>(-1));
    CWnd* frame = AfxGetMainWnd();
    ::PostMessage(frame ? frame->GetSafeHwnd() : nullptr, WM_DESTROY, 0, 0);
    return FALSE;
  }
  return TRUE;
}

void COrvelaView::RunFirstIndexPass() {
  CTSMStdioFile* file = App()->m_pTextFile;
  m_nIndexStart = file->GetReadPosition();
  m_nextIndexPos = m_nIndexStart;
  StartIndexWorkers();
  const DWORD t0 = ::GetTickCount();
  IndexBatch batch(t0);
  bool outOfTime = false;
  const auto waitUntil = std::chrono::steady_clock::now() + kFirstScreenWait;
  for (;;) {
    const DWORD now = ::GetTickCount();
    if (static_cast<DWORD>(now - t0) >= kFirstPassMs) {
      outOfTime = true;
      break;
    }
    batch.Measure(now);
    if (m_lineIndex.Count() >= m_nMaxLines) {
      m_indexFiller.Stop();  // nothing more can be taken from the workers
      AfxMessageBox(IDS_MAX_LINES_OVERFLOW, MB_OK, static_cast<UINT>(-1));
      break;
    }
    // Each entry is the read position before its line; m_nextIndexPos is
    // set after the loop, whichever way it ends.
    const CTSMStdioFile::SkippedLines got =
        m_indexFiller.Fill(*file, m_lineIndex, kReadCapacity, batch.Bytes());
    if (got.bEndOfFile) {
      // Input still arriving gets a short while to fill the first screen.
      if (m_lineIndex.Count() < static_cast<UINT>(m_nVisibleRows > 0 ? m_nVisibleRows : 1) && file->IsInputArriving() &&
          file->WaitForInput(got.endOfFilePos, waitUntil)) {
        file->Seek(static_cast<LONGLONG>(got.endOfFilePos), CFile::begin);
        continue;
      }
      m_bIndexAtEnd = TRUE;
      m_bMetEndOfText = TRUE;
      break;
    }
    ShowFirstScreenEarly();
  }
  m_nextIndexPos = file->GetReadPosition();
  // Ticks index input that may still arrive, as they index a file that
  // grows (a spool's ticks stop once all of it is indexed); a file that was
  // read to its end is left alone.
  if (outOfTime || file->Spool())
    m_nTimerId = SetTimer(kIndexTimerEvent, file->Spool() ? m_nSpoolTickMs : kIndexTimerMs, nullptr);
  if (m_lineIndex.Count() >= m_nMaxLines && file->Spool()) file->StopInput();
}

void COrvelaView::StartIndexWorkers() {
  orvela::viewer::ParallelIndexShape shape;
  shape.threads = orvela::viewer::IndexThreads(ReadSetting(Setting(u"Index", u"Threads"), App()->m_strIniPath));
  m_indexFiller.Start(*App()->m_pTextFile, kReadCapacity, m_nextIndexPos, m_lineIndex, shape);
}

void COrvelaView::FollowArrivingInput(UINT nLinesBefore, BOOL bAllIndexed) {
  CTSMStdioFile* file = App()->m_pTextFile;
  if (!file->Spool()) return;
  AttachLineNumbers();
  // A page that was not full shows what arrived. (A file's page is only
  // composed again by the user's actions; input that arrives would
  // otherwise leave the first screen empty.)
  if (m_lineIndex.Count() > nLinesBefore && nLinesBefore < static_cast<UINT>(m_nTopLine + m_nVisibleRows)) ComposePage();
  // Nothing more can come once the input stopped and all of it is indexed.
  if (bAllIndexed && m_nTimerId != 0) {
    KillTimer(m_nTimerId);
    m_nTimerId = 0;
  }
  // Input that keeps arriving is indexed by ticks that come soon after one
  // another; while none arrives they come less and less often (PaceTicks
  // sets the timer).
  m_nSpoolTickMs = m_lineIndex.Count() > nLinesBefore ? kSpoolTickMs : std::min(2 * m_nSpoolTickMs, kIndexTimerMs);
  RefreshStatus();  // "reading" becomes "input ended"
  ReportInputStop();
}

void COrvelaView::ReportInputStop() {
  CTSMStdioFile* file = App()->m_pTextFile;
  if (m_bInputStopReported || !file->Spool() || file->IsInputArriving()) return;
  CString text;
  if (!InputStopMessage(*file->Spool(), text)) return;
  m_bInputStopReported = TRUE;  // before the box: a tick inside its loop tells nothing more
  AfxMessageBox(text, MB_OK, static_cast<UINT>(-1));
}

BOOL COrvelaView::StopIndexingWhenFull() {
  if (m_lineIndex.Count() < m_nMaxLines) return FALSE;
  m_indexFiller.Stop();
  // No more can be shown: input still arriving is read no further.
  CTSMStdioFile* file = App()->m_pTextFile;
  if (file->Spool()) file->StopInput();
  // Stopped before the box, so no tick runs inside the box's own loop. Once
  // stopped, it has been said.
  if (m_nTimerId != 0) {
    KillTimer(m_nTimerId);
    m_nTimerId = 0;
    AfxMessageBox(IDS_MAX_LINES_OVERFLOW, MB_OK, static_cast<UINT>(-1));
  }
  return TRUE;
}

BOOL COrvelaView::IndexMoreForSearch(ULONGLONG nBytes) {
  // Without the timer the index is complete: the first pass reached the end
  // of the file, or the index is full and has said so.
  if (m_nTimerId == 0 || m_lineIndex.Count() >= m_nMaxLines) return FALSE;
  CTSMStdioFile* file = App()->m_pTextFile;
  SeekToGoOnIndexing();
  const CTSMStdioFile::SkippedLines got =
      m_indexFiller.Fill(*file, m_lineIndex, kReadCapacity, nBytes);
  if (got.nLines > 0) UpdateScrollBar();
  if (got.bEndOfFile) {
    m_nextIndexPos = got.endOfFilePos;
    m_bMetEndOfText = TRUE;
    return got.nLines > 0 ? TRUE : FALSE;
  }
  m_nextIndexPos = file->GetReadPosition();
  // A full index is told by the next tick, as indexing tells it.
  return got.nLines > 0 ? TRUE : FALSE;
}

bool COrvelaView::IndexSlice(DWORD t0, DWORD budgetMs, const std::function<bool()>& stop) {
  CTSMStdioFile* file = App()->m_pTextFile;
  IndexBatch batch(t0);
  // Composition moves the read position between ticks.
  SeekToGoOnIndexing();
  if (StopIndexingWhenFull()) return false;
  for (;;) {
    const CTSMStdioFile::SkippedLines got =
        m_indexFiller.Fill(*file, m_lineIndex, kReadCapacity, batch.Bytes());
    // The entries are in place. The scroll bar follows the count once per
    // batch: nothing can look at it between two lines of a tick, and it
    // ends as it would after one update per line, since it depends only on
    // the count, the top line and the rows.
    if (got.nLines > 0) UpdateScrollBar();
    if (got.bEndOfFile) {
      m_nextIndexPos = got.endOfFilePos;  // where the read that found the end began
      m_bMetEndOfText = TRUE;
      return true;
    }
    m_nextIndexPos = m_lineIndex.At(m_lineIndex.Count() - 1);
    const DWORD now = ::GetTickCount();
    if (static_cast<DWORD>(now - t0) > budgetMs || (stop && stop())) {
      m_nextIndexPos = file->GetReadPosition();
      return false;
    }
    batch.Measure(now);
    if (StopIndexingWhenFull()) return false;
  }
}

void COrvelaView::SeekToGoOnIndexing() {
  CTSMStdioFile* file = App()->m_pTextFile;
  const UINT count = m_lineIndex.Count();
  if (m_bMetEndOfText && count > 0 && file->GetLength() > m_nextIndexPos) {
    m_bMetEndOfText = FALSE;
    // The last entry's piece as the file reads now: the same piece where it
    // had its line end, a longer one where the line went on.
    file->Seek(static_cast<LONGLONG>(m_lineIndex.At(count - 1)), CFile::begin);
    TCHAR piece[kReadCapacity + 1];
    if (file->ReadString(piece, kReadCapacity) != nullptr) m_nextIndexPos = file->GetReadPosition();
  }
  file->Seek(static_cast<LONGLONG>(m_nextIndexPos), CFile::begin);
}

void COrvelaView::OnTimer(UINT_PTR nIDEvent) {
  // The view's timers: indexing, a search that runs in slices, and a go to
  // that indexes on the way.
  if (nIDEvent == kSearchTimerEvent) {
    RunSearchSlice(kSearchSliceMs);
  } else if (m_nGoToTimer != 0 && nIDEvent == m_nGoToTimer) {
    GoToSlice();
  } else if (nIDEvent == kCountTimerEvent) {
    CountSlice();
  } else {
    IndexTick();
  }
  Default();
}

void COrvelaView::IndexTick() {
  // Input that had stopped before this slice began is all visible to it.
  const BOOL inputWasArriving = App()->m_pTextFile->IsInputArriving();
  const UINT before = m_lineIndex.Count();
  const BOOL wasAtEnd = m_bIndexAtEnd, wasReplaced = m_bFileReplaced;
  if (m_bFollow) WatchFile();
  const bool reindexed = m_lineIndex.Count() < before;
  const DWORD started = ::GetTickCount();
  const ULONGLONG nextBefore = m_nextIndexPos;
  m_bIndexAtEnd = IndexSlice(started, kTickWorkMs, nullptr) ? TRUE : FALSE;
  // Only follow mode paces its ticks, and only it reads the clock for that.
  std::optional<DWORD> metEnd;
  if (m_bFollow && m_bIndexAtEnd) metEnd = ::GetTickCount();
  const UINT after = m_lineIndex.Count();
  // With no new entry, indexing can only have moved on by a last line that
  // went on.
  const bool lastLineWentOn = after == before && m_nextIndexPos != nextBefore;
  if (m_bFollow && (after != before || reindexed || lastLineWentOn)) {
    // The one tick that recomposes: following is showing what was written.
    m_nTopLine = LastPageTop();
    ComposePage();
    UpdateScrollBar();
  } else if (after != before || m_bIndexAtEnd != wasAtEnd || m_bFileReplaced != wasReplaced) {
    RefreshStatus();
  }
  FollowArrivingInput(before, m_bIndexAtEnd && !inputWasArriving);
  PaceTicks(started, metEnd);
}

void COrvelaView::PaceTicks(DWORD started, std::optional<DWORD> metEnd) {
  if (m_nTimerId == 0) return;  // stopped (the index is full, or all the input is in)
  if (App()->m_pTextFile->Spool()) {
    // A spool's ticks come as its input does, and no later than following
    // wants them.
    UINT ms = m_nSpoolTickMs;
    if (m_bFollow)
      ms = std::min(ms, orvela::viewer::NextFollowTickMs(kIndexTimerMs, started, metEnd, ::GetTickCount()));
    m_nTimerId = SetTimer(kIndexTimerEvent, ms, nullptr);
    return;
  }
  // Set anew inside its own handling, the timer is due from now, not an
  // interval after the handling ends.
  if (m_bFollow) {
    m_nTimerId = SetTimer(kIndexTimerEvent,
                          orvela::viewer::NextFollowTickMs(kIndexTimerMs, started, metEnd, ::GetTickCount()), nullptr);
    m_bTicksPaced = TRUE;
  } else if (m_bTicksPaced) {
    m_nTimerId = SetTimer(kIndexTimerEvent, kIndexTimerMs, nullptr);
    m_bTicksPaced = FALSE;
  }
}

void COrvelaView::WatchFile() {
  CTSMStdioFile* file = App()->m_pTextFile;
  // A spool has no path of its own to be replaced.
  if (!m_bFileReplaced && !file->Spool() && !orvela::platform::PathNamesOpenFile(file->GetFilePath().ToUtf8(), file->m_hFile))
    m_bFileReplaced = TRUE;
  // Cut shorter than what was indexed (a log truncated in place): index it
  // again from its start.
  if (file->GetLength() < m_nextIndexPos) {
    m_indexFiller.Stop();  // the workers of the old text, before the index is cleared
    m_lineIndex.Clear();
    m_nextIndexPos = m_nIndexStart;
    StartIndexWorkers();
    m_nTopLine = 0;
    m_numbers.Reset();
  }
}
