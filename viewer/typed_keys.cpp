// Keys beyond the accelerator table: typed characters, as less users know
// them, and F1. The help screen and then the prompt line see every key first.
#include "viewer/orvela_view.h"

BOOL COrvelaView::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_bHelp) {
    // Any key closes the help screen and does nothing else.
    m_bHelp = FALSE;
    Invalidate(TRUE);
    return TRUE;
  }
  // Escape or a navigation key cancels a running search, and does only that.
  if (pMsg->message == WM_KEYDOWN && CancelsSearch(static_cast<UINT>(pMsg->wParam))) {
    CancelSearch();
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && m_prompt.OnKeyDown(static_cast<UINT>(pMsg->wParam))) return TRUE;
  return CView::PreTranslateMessage(pMsg);
}

void COrvelaView::OnKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  if (nChar == VK_F1) ShowHelp();
}

void COrvelaView::OnChar(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  if (m_bHelp) {
    // A character typed without a key of its own closes it too.
    m_bHelp = FALSE;
    Invalidate(TRUE);
    return;
  }
  if (m_prompt.OnChar(static_cast<char32_t>(nChar))) return;
  switch (nChar) {
    // less's search keys.
    case u'/': OpenSearchPrompt(false); break;
    case u'?': OpenSearchPrompt(true); break;
    case u'n': RepeatSearch(false); break;
    case u'N': RepeatSearch(true); break;
    case 'q': OnEscape(); break;
    case ' ': OnPageDown(); break;
    case 'b': OnPageUp(); break;
    case 'j': OnLineDown(); break;
    case 'k': OnLineUp(); break;
    case 'g': OnFirstPage(); break;
    case 'G': OnLastPage(); break;
    case 'h': ShowHelp(); break;
    case ':': OpenGoTo(); break;
    case '#': ToggleLineNumbers(); break;
    case 'F': ToggleFollow(); break;
    case '=':
      if (!m_bStatusLine) m_prompt.SetMessage(StatusText());
      break;
    default: break;
  }
}

void COrvelaView::ShowHelp() {
  m_bHelp = TRUE;
  Invalidate(TRUE);
}

void COrvelaView::ToggleLineNumbers() {
  m_bLineNumbers = !m_bLineNumbers;
  ComposePage();
}

void COrvelaView::ToggleFollow() {
  if (m_bFollow) {
    m_bFollow = FALSE;
    RefreshStatus();
    return;
  }
  if (!m_lineIndex.IsReserved()) return;
  m_bFollow = TRUE;
  // The file is watched by the indexing ticks, which stop once a first pass
  // has indexed it whole.
  if (m_nTimerId == 0 && m_lineIndex.Count() < m_nMaxLines) m_nTimerId = SetTimer(kIndexTimerEvent, kIndexTimerMs, nullptr);
  // Paced from here, as if a tick had just ended: what is written from now
  // on is shown within an interval.
  const DWORD now = ::GetTickCount();
  PaceTicks(now, m_bIndexAtEnd ? std::optional<DWORD>(now) : std::nullopt);
  const int old = m_nTopLine;
  SetTopLine(LastPageTop());
  if (m_nTopLine == old) RefreshStatus();
}
