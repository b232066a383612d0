// COrvelaView: the one view of the viewer. It holds no file text beyond the
// rows on screen: a line index of read positions, and the composed rows.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "framework/afxwin.h"
#include "viewer/go_to.h"
#include "viewer/index_filling.h"
#include "viewer/line_numbers.h"
#include "viewer/line_positions.h"
#include "viewer/prompt_line.h"
#include "viewer/view_search.h"

class COrvelaView : public CView {
 protected:
  COrvelaView();
  DECLARE_DYNCREATE(COrvelaView)

 public:
  ~COrvelaView() override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  // Keys go to the prompt line (and the help screen) before the accelerator
  // table sees them.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Rebuilds the rows on screen from the file and asks for a repaint.
  void ComposePage();
  // Moves the thumb to the top line and shows the bar only while the file has
  // more lines than fit.
  void UpdateScrollBar();

  // Rows are cut here: far beyond any screen, and a huge tab width cannot
  // exhaust memory.
  static constexpr int kMaxRowLength = 16384;
  static constexpr UINT kReadCapacity = 2047;
  static constexpr int kScrollRange = 30000;
  // The horizontal offset's limit: the last character of the longest piece
  // a row can show stays in reach.
  static constexpr int kMaxFirstColumn = static_cast<int>(kReadCapacity) - 2;
  // The indexing timer is event 1; a search that runs in slices has its own.
  static constexpr UINT_PTR kSearchTimerEvent = 2;
  static constexpr UINT kSearchTimerIntervalMs = 10;
  static constexpr DWORD kSearchFirstSliceMs = 100;
  static constexpr DWORD kSearchSliceMs = 50;
  static constexpr UINT kIndexTimerEvent = 1;
  static constexpr UINT kIndexTimerMs = 200;
  // Counting the lines found for the status line and the gutter: at most
  // this much at once where the page is composed, the rest in slices on
  // timer 4 (go to has 3), steps of kCountStepBytes a counting thread for
  // about kCountSliceMs.
  static constexpr ULONGLONG kCountAtOnceBytes = 4 << 20;
  static constexpr UINT_PTR kCountTimerEvent = 4;
  static constexpr UINT kCountTimerMs = 10;
  static constexpr ULONGLONG kCountStepBytes = 8 << 20;
  static constexpr DWORD kCountSliceMs = 20;
  // kCountAtOnceBytes, but smaller in tests, so that small files show the
  // counting.
  static inline ULONGLONG s_nCountAtOnceBytes = kCountAtOnceBytes;
  // A spool's ticks while its input arrives: this long after a tick that
  // found lines, twice as long as the last after one that found none, up to
  // kIndexTimerMs (in follow mode no later than following wants). Each
  // tick's work stays bounded, so input is handled between them.
  static constexpr UINT kSpoolTickMs = 10;

  // The view's data, in the order the rest of the viewer relies on.
  // The line index: the read position of every line indexed so far; its
  // Count() is the number of lines.
  orvela::viewer::LinePositions m_lineIndex;
  // One string per visible row; it grows with the window and never shrinks,
  // so that every row a window holds is composed and painted.
  CArray<CString> m_rowText;
  int m_nVisibleRows;
  int m_nTopLine;
  UINT m_nTabSize;
  CFont m_font;
  int m_cyClient;
  int m_nFirstColumn;
  UINT m_nMaxLines;
  UINT_PTR m_nTimerId;
  ULONGLONG m_nextIndexPos;
  // Where the index's entries come from: worker threads while they cover
  // m_nextIndexPos, else the file's own line skipping (index_filling.h).
  orvela::viewer::IndexFiller m_indexFiller;

  // The one line at the bottom of the view that asks, shows progress or a
  // message (prompt_line.h). Opening or changing it repaints the view.
  CPromptLine m_prompt;
  // Searching (search_commands.cpp): the last pattern, the last search's
  // state, a search running in slices, and the highlighted columns.
  orvela::viewer::ViewSearch m_search;

  // The [View] settings (all 0 by default) and what the keys beyond the
  // accelerator table switch.
  BOOL m_bStatusLine;   // StatusLine: one row at the bottom tells where one is
  BOOL m_bLineNumbers;  // LineNumbers, or #: the gutter
  BOOL m_bFollow;       // Follow, or F: stay on the last page as the file grows
  BOOL m_bHelp;         // h or F1: the help screen, until any key
  BOOL m_bFileReplaced;  // the path now names another file (renamed over)
  BOOL m_bIndexAtEnd;    // the last pass or tick met the end of the file
  // Indexing last met the end of the file (pass, tick or search): the last
  // entry may be a line still being written.
  BOOL m_bMetEndOfText = FALSE;
  ULONGLONG m_nIndexStart;  // the position of the first entry
  CLineNumbers m_numbers;
  // Line number of each composed row, 0 for a continuation piece or a row
  // without a line; kept while numbers are shown or the status line is on.
  std::vector<ULONGLONG> m_rowLine;
  int m_nGutterDigits;  // digits of the largest line number found so far
  CString m_strStatus;  // the status line's text, composed with the page
  UINT_PTR m_nCountTimer = 0;  // while the lines found are being counted

  // Others add to the status line through these; empty gives nothing.
  struct StatusHooks {
    std::function<CString()> source;  // what is shown, instead of the file name
    std::function<CString()> search;  // the search's state
  } m_statusHooks;

  // The status line's text for the current page, the lines found counted
  // to the end of the index.
  CString StatusText();
  // Number the rows and the status line after a change of page or index.
  BOOL NumberingWanted() const { return m_bStatusLine || m_bLineNumbers; }

 protected:
  afx_msg void OnLastPage();
  afx_msg void OnFirstPage();
  afx_msg void OnLineDown();
  afx_msg void OnPageDown();
  afx_msg void OnPageUp();
  afx_msg void OnLineUp();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnColumnLeft();
  afx_msg void OnColumnRight();
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnLineStart();
  afx_msg void OnCtrlRight();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnEscape();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

  // Keys beyond the accelerator table (typed_keys.cpp).
  void ShowHelp();
  // The help screen: every key, and where the settings file is read from.
  std::vector<CString> HelpLines() const;
  void ToggleLineNumbers();
  void ToggleFollow();
  void LeaveFollow() { m_bFollow = FALSE; }
  // Go to (go_to.cpp): the prompt, the target, indexing on the way.
  void OpenGoTo();
  void GoTo(const GoToTarget& target);
  void GoToSlice();
  void FinishGoTo();
  std::optional<GoToTarget> m_goTo;
  UINT_PTR m_nGoToTimer = 0;

 private:
  // Line index (line_index.cpp).
  BOOL AllocateLineIndex();
  void RunFirstIndexPass();
  // Called by the first pass after each batch: once the first page is
  // indexed, the page is composed and the frame shown and painted; from then
  // on the scroll bar follows the pass. Nothing where the window system
  // waits for the end of start-up (headless), or where the first screen is
  // another (follow mode's last page).
  void ShowFirstScreenEarly();
  // The closing steps of the first update: scroll range, no horizontal bar,
  // the page and the scroll bar.
  void ComposeFirstScreen();
  BOOL m_bFirstScreenShown = FALSE;
  BOOL m_bFollowAtStart = FALSE;
  BOOL m_bInFirstPass = FALSE;
  // When the status line and the gutter shown early are brought up to date
  // next (a real clock: the paint is not part of the pass's time).
  std::chrono::steady_clock::time_point m_nextEarlyStatus;
  // Workers for the file from m_nextIndexPos on, as many as the settings ask.
  void StartIndexWorkers();
  void IndexTick();
  // The next tick's due time: in follow mode so that what was written is
  // shown within an interval (follow_pace.h); an interval again once
  // follow mode is left.
  void PaceTicks(DWORD started, std::optional<DWORD> metEnd);
  BOOL m_bTicksPaced = FALSE;
  // Index full: stops the timer and says so, once; TRUE when full.
  BOOL StopIndexingWhenFull();
  // Indexes about nBytes more for a search that has reached the end of the
  // index, while the indexing timer runs (within the capacity, as a tick
  // would); FALSE when nothing more can be indexed now.
  BOOL IndexMoreForSearch(ULONGLONG nBytes);

  // Search (search_commands.cpp).
  void OpenSearchPrompt(bool backward);
  void StartSearch(const CString& typed, bool backward);
  void RepeatSearch(bool reverse);
  void RunSearchSlice(DWORD sliceMs);
  void EndSearch(std::optional<std::uint64_t> entry);
  void CancelSearch();
  void ShowMatch(std::uint64_t entry);
  void ShowSearchProgress();
  // Keys that cancel a running search instead of doing what they do.
  bool CancelsSearch(UINT vk) const;
  // The highlighted columns of composed row r from its line.
  void MarkMatches(int row, std::u16string_view line);
  // Indexes from m_nextIndexPos until more than budgetMs have passed since
  // t0, the end of the file, a full index, or stop() says so (checked after
  // every batch). Returns whether it met the end of the file.
  bool IndexSlice(DWORD t0, DWORD budgetMs, const std::function<bool()>& stop);
  // Seeks where indexing goes on. A last line that met the end of the file
  // without its line end is read again from its start once the file has
  // grown, so that what a writer added to it stays in it rather than
  // becoming an entry of its own.
  void SeekToGoOnIndexing();
  // Follow mode's part of a tick: a file cut shorter is indexed again from
  // its start; a replaced path is noted.
  void WatchFile();
  // The status line and numbers after the index grew (ticks).
  void RefreshStatus();
  void NumberRows();
  // The lines found in the whole index, counting at most s_nCountAtOnceBytes
  // now; while more is left, nothing, and the count goes on in slices.
  std::optional<ULONGLONG> LinesFoundSoFar();
  int GutterDigits(std::optional<ULONGLONG> lines) const;
  CString StatusText(std::optional<ULONGLONG> lines);
  void CountLinesLater();
  void CountSlice();
  BOOL m_bCountGaveWay = FALSE;
  // Input that arrives through a spool: what a tick does beyond indexing.
  void FollowArrivingInput(UINT nLinesBefore, BOOL bAllIndexed);
  // Line numbers count in the text's units, which a spool decides only once
  // its first bytes have arrived.
  void AttachLineNumbers();
  // Tells, once, why input that arrives stopped early.
  void ReportInputStop();
  BOOL m_bInputStopReported = FALSE;
  UINT m_nSpoolTickMs = kSpoolTickMs;
  BOOL m_bNumbersAttached = FALSE;
  // Row height of the display font on a device context.
  int RowHeight(CDC& dc);
  // The top of the line at the bottom of the view (the prompt's), or -1 when
  // no row fits.
  int BottomLineTop(int rowHeight) const;
  void SetTopLine(int newTop);
  int LastPageTop() const;
};
