#include "viewer/prompt_line.h"

#include "platform/utf8.h"

namespace {

using orvela::platform::HighSurrogate;
using orvela::platform::IsHighSurrogate;
using orvela::platform::IsLowSurrogate;
using orvela::platform::LowSurrogate;

// The editing keys the prompt handles, and the keys that type nothing but
// would move the page or open something while one types.
bool TypesNothing(UINT vk) {
  switch (vk) {
    case VK_TAB: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT:
    case VK_RIGHT: case VK_INSERT: case VK_DELETE:
      return true;
    default:
      return vk >= VK_F1 && vk <= VK_F24;
  }
}

}  // namespace

void CPromptLine::Open(const CString& label, const std::u16string& historyKind, SubmitFn onEnter) {
  m_state = State::Editing;
  m_label = label;
  m_edit.Empty();
  m_draft.Empty();
  m_kind = historyKind;
  m_recalled = -1;
  m_onEnter = std::move(onEnter);
  m_onCancel = nullptr;
  Changed();
}

void CPromptLine::SetMessage(const CString& text) {
  m_state = State::Message;
  m_shown = text;
  m_onEnter = nullptr;
  m_onCancel = nullptr;
  Changed();
}

void CPromptLine::SetProgress(const CString& text, CancelFn onCancel) {
  const bool same = m_state == State::Busy && m_shown == text;
  m_state = State::Busy;
  m_shown = text;
  m_onEnter = nullptr;
  m_onCancel = std::move(onCancel);
  if (!same) Changed();
}

void CPromptLine::Close() {
  if (m_state == State::Hidden) return;
  m_state = State::Hidden;
  m_onEnter = nullptr;
  m_onCancel = nullptr;
  Changed();
}

CString CPromptLine::GetText() const {
  switch (m_state) {
    case State::Hidden: return CString();
    case State::Editing: return m_label + m_edit;
    case State::Busy:
    case State::Message: return m_shown;
  }
  return CString();
}

void CPromptLine::Changed() const {
  if (onChange) onChange();
}

void CPromptLine::Recall(int step) {
  const std::vector<CString>& past = m_history[m_kind];
  if (past.empty()) return;
  const int last = static_cast<int>(past.size()) - 1;
  // Up walks from the newest entry back to the oldest and stays there; Down
  // walks forward, and past the newest back to the text being written.
  int next;
  if (step < 0)
    next = m_recalled < 0 ? last : (m_recalled > 0 ? m_recalled - 1 : 0);
  else
    next = m_recalled < 0 || m_recalled >= last ? -1 : m_recalled + 1;
  if (next == m_recalled) return;
  if (m_recalled < 0) m_draft = m_edit;
  m_recalled = next;
  m_edit = next < 0 ? m_draft : past[static_cast<std::size_t>(next)];
  Changed();
}

BOOL CPromptLine::OnKeyDown(UINT vk) {
  switch (m_state) {
    case State::Hidden:
      return FALSE;
    case State::Message:
      // The message goes; the key does what it always does, except Escape,
      // which only takes the message away.
      Close();
      return vk == VK_ESCAPE ? TRUE : FALSE;
    case State::Busy:
      if (vk == VK_ESCAPE) {
        CancelFn cancel = std::move(m_onCancel);
        Close();
        if (cancel) cancel();
      }
      return TRUE;
    case State::Editing:
      break;
  }
  switch (vk) {
    case VK_ESCAPE:
      Close();
      return TRUE;
    case VK_RETURN: {
      const CString text = m_edit;
      SubmitFn submit = std::move(m_onEnter);
      std::vector<CString>& past = m_history[m_kind];
      if (!text.IsEmpty() && (past.empty() || !(past.back() == text))) past.push_back(text);
      Close();
      if (submit) submit(text);
      return TRUE;
    }
    case VK_BACK: {
      int n = m_edit.GetLength();
      if (n > 0) {
        --n;
        if (n > 0 && IsLowSurrogate(m_edit[n]) && IsHighSurrogate(m_edit[n - 1])) --n;
        m_edit.Truncate(n);
        Changed();
      }
      return TRUE;
    }
    case VK_UP:
      Recall(-1);
      return TRUE;
    case VK_DOWN:
      Recall(+1);
      return TRUE;
    default:
      // Keys that type a character come back as OnChar.
      return TypesNothing(vk) ? TRUE : FALSE;
  }
}

BOOL CPromptLine::OnChar(char32_t ch) {
  if (m_state == State::Busy) return TRUE;
  if (m_state == State::Message) {
    Close();
    return FALSE;
  }
  if (m_state != State::Editing) return FALSE;
  if (ch < 0x20 || ch == 0x7F) return TRUE;
  if (ch > 0xFFFF) {
    m_edit += HighSurrogate(ch);
    m_edit += LowSurrogate(ch);
  } else {
    m_edit += static_cast<char16_t>(ch);
  }
  Changed();
  return TRUE;
}
