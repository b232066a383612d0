// The one prompt line at the bottom of the view. It asks for a short text
// (a label such as "Go to line:" and an edit buffer with a history for each
// kind of question), shows the progress of a long job that Escape cancels, or
// shows a short message until the next key. It knows nothing of windows: the
// view feeds it keys and characters and draws GetText().
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/string.h"
#include "framework/win_defs.h"

class CPromptLine {
 public:
  enum class State { Hidden, Editing, Busy, Message };
  using SubmitFn = std::function<void(const CString& text)>;
  using CancelFn = std::function<void()>;

  // Opens for typing. Enter closes the prompt, keeps the text in the history
  // of this kind and then calls onEnter with it (which may set a message or a
  // progress). Escape closes it and does nothing else.
  void Open(const CString& label, const std::u16string& historyKind, SubmitFn onEnter);
  // A short message ("Pattern not found"), shown until the next key; that key
  // then does what it always does (Escape only clears the message).
  void SetMessage(const CString& text);
  // A long job's progress; Escape calls onCancel and closes the prompt. While
  // it shows, keys do nothing else. Called again, only the text changes.
  void SetProgress(const CString& text, CancelFn onCancel);
  void Close();

  State GetState() const { return m_state; }
  bool IsShown() const { return m_state != State::Hidden; }
  // What the line shows: label and text, the progress or the message; empty
  // while hidden.
  CString GetText() const;
  const CString& GetEditText() const { return m_edit; }

  // Keys and characters, before the accelerator table and the view see
  // them. TRUE: the prompt took it.
  BOOL OnKeyDown(UINT vk);
  BOOL OnChar(char32_t ch);

  // Called after every change of what the line shows.
  std::function<void()> onChange;

 private:
  void Changed() const;
  void Recall(int step);

  State m_state = State::Hidden;
  CString m_label;
  CString m_edit;
  CString m_shown;  // the message or the progress
  std::u16string m_kind;
  SubmitFn m_onEnter;
  CancelFn m_onCancel;
  std::map<std::u16string, std::vector<CString>> m_history;
  int m_recalled = -1;  // index into the kind's history; -1 while editing new text
  CString m_draft;      // the new text while the history is walked
};
