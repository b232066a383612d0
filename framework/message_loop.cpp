// The message loop: queued messages first, then timers that are due (only
// when the queue is empty, one message per timer at a time, each timer at
// most once a pass), then painting (only when nothing else waits), then
// waiting for the window system.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "framework/afx_session.h"
#include "framework/frame_wnd.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

namespace afx {

namespace {

// Signed distance from now to a tick, across the 32-bit wrap.
std::int32_t TicksUntil(DWORD due, DWORD now) { return static_cast<std::int32_t>(due - now); }

void Dispatch(Session& s, const QueuedMessage& q) {
  CWinApp* app = AfxGetApp();
  if (app) app->m_msgCur = q.msg;
  if (q.msg.hwnd == nullptr) return;  // thread messages other than the quit: none are used
  CWnd* wnd = s.Lookup(q.msg.hwnd);
  if (!wnd) return;  // the window is gone
  // A character whose key press was translated (the accelerator table, or a
  // window's own PreTranslateMessage, took it) is not typed.
  if (q.msg.message == WM_CHAR && q.charAfterKey && s.lastKeyTranslated) return;
  s.keyModifiers = q.modifiers;
  MSG msg = q.msg;
  const bool translated = app ? app->PreTranslateMessage(&msg) != FALSE : wnd->PreTranslateMessage(&msg) != FALSE;
  if (q.msg.message == WM_KEYDOWN) s.lastKeyTranslated = translated;
  if (!translated && s.Lookup(msg.hwnd) == wnd) wnd->SendMessage(msg.message, msg.wParam, msg.lParam);
  s.keyModifiers = 0;
}

// The timers whose message one pass over the pending messages has handled.
// A timer is run at most once a pass: a handler that takes longer than the
// interval (or a clock that moves as it is read) would otherwise make its
// timer due again at once, and the pass would never end.
using TimersRun = std::vector<std::uint64_t>;  // their generations

bool HasRun(const TimersRun& run, const Timer& t) {
  return std::find(run.begin(), run.end(), t.generation) != run.end();
}

// Runs the most overdue timer that this pass has not run yet, if one is due.
// Otherwise gives the time to the nearest one (-1: no timers); a timer due
// again after this pass ran it counts as 1 ms away, so that waiting lets
// events, and time, in before it runs again.
bool RunDueTimer(Session& s, TimersRun& run, int* timeoutMs) {
  *timeoutMs = -1;
  if (s.timers.empty()) return false;
  const DWORD now = s.ws().tickCount();
  Timer* chosen = nullptr;
  std::int32_t nearest = INT32_MAX;
  for (Timer& t : s.timers) {
    std::int32_t left = TicksUntil(t.due, now);
    if (left <= 0 && HasRun(run, t)) left = 1;
    if (left < nearest) {
      nearest = left;
      chosen = &t;
    }
  }
  if (nearest > 0) {
    *timeoutMs = nearest;
    return false;
  }
  run.push_back(chosen->generation);
  const Timer fired = *chosen;
  // While its message is being handled the timer is not due again for an
  // interval (a modal loop inside the handler keeps it running).
  chosen->due = now + fired.interval;
  if (fired.proc) {
    fired.proc(fired.hwnd, WM_TIMER, fired.id, now);
  } else if (CWnd* wnd = s.Lookup(fired.hwnd)) {
    CWinApp* app = AfxGetApp();
    if (app) {
      app->m_msgCur = MSG{};
      app->m_msgCur.hwnd = fired.hwnd;
      app->m_msgCur.message = WM_TIMER;
      app->m_msgCur.wParam = fired.id;
    }
    wnd->SendMessage(WM_TIMER, fired.id, 0);
  }
  // The next one falls due an interval after this one was handled.
  for (Timer& t : s.timers) {
    if (t.hwnd == fired.hwnd && t.id == fired.id && t.generation == fired.generation) {
      t.due = s.ws().tickCount() + t.interval;
      break;
    }
  }
  return true;
}

bool PaintOne(Session& s) {
  for (CWnd* wnd : s.Windows()) {
    if (!wnd->IsInvalid() || !AfxWndAccess::IsShown(*wnd)) continue;
    wnd->SendMessage(WM_PAINT, 0, 0);
    // A window that does not paint is validated all the same.
    if (s.Lookup(wnd->m_hWnd) == wnd) wnd->ValidateRect(nullptr);
    return true;
  }
  return false;
}

void UpdateTitles(Session& s) {
  for (CWnd* wnd : s.Windows())
    if (auto* frame = dynamic_cast<CFrameWnd*>(wnd)) frame->UpdatePendingTitle();
}

}  // namespace

bool PumpPending(bool modal, int* quitCode, int* timeoutMs) {
  Session* s = Current();
  int timeout = -1;
  TimersRun timersRun;
  while (s && !s->windowSystemEnded) {
    if (!s->queue.empty()) {
      QueuedMessage q = s->queue.front();
      s->queue.pop_front();
      if (q.msg.message == WM_QUIT) {
        const int code = static_cast<int>(static_cast<std::int64_t>(q.msg.wParam));
        if (modal) {
          s->deferredQuit = code;
          continue;
        }
        if (CWinApp* app = AfxGetApp()) app->m_msgCur = q.msg;
        if (quitCode) *quitCode = code;
        if (s->dispatchDepth == 0) s->DeleteDeferred();
        return false;
      }
      Dispatch(*s, q);
      continue;
    }
    if (RunDueTimer(*s, timersRun, &timeout)) continue;
    if (PaintOne(*s)) continue;
    UpdateTitles(*s);
    if (!s->queue.empty()) continue;
    break;
  }
  if (s && s->dispatchDepth == 0) s->DeleteDeferred();
  if (timeoutMs) *timeoutMs = timeout;
  if (s && s->windowSystemEnded && !modal) {
    // No event can come any more: the loop ends as if quit, with 0 when the
    // window system ended in order and 1 when it was lost.
    const int code = s->ws().lost() ? 1 : 0;
    if (CWinApp* app = AfxGetApp()) {
      app->m_msgCur = MSG{};
      app->m_msgCur.message = WM_QUIT;
      app->m_msgCur.wParam = static_cast<WPARAM>(code);
    }
    if (quitCode) *quitCode = code;
    return false;
  }
  return true;
}

void RunModalLoop(std::uint64_t box) {
  Session* s = Current();
  if (!s) return;
  ++s->modalDepth;
  while (s->ws().messageBoxOpen(box)) {
    int timeout = -1;
    PumpPending(true, nullptr, &timeout);
    if (s->windowSystemEnded || !s->ws().messageBoxOpen(box)) break;
    if (!s->ws().waitEvents(timeout)) s->windowSystemEnded = true;
  }
  --s->modalDepth;
  if (s->modalDepth == 0 && s->deferredQuit) {
    const int code = *s->deferredQuit;
    s->deferredQuit.reset();
    s->Post(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<std::int64_t>(code)), 0);
  }
}

}  // namespace afx

BOOL AfxPumpPendingMessages(int* pExitCode) {
  afx::Session* s = afx::Current();
  if (!s) return FALSE;
  // Takes the window system's events while it has some ready, handling
  // everything they cause after each one. No time passes here.
  for (;;) {
    const std::uint64_t before = s->eventsDelivered;
    if (!s->windowSystemEnded && !s->ws().waitEvents(0)) s->windowSystemEnded = true;
    int code = 0;
    if (!afx::PumpPending(false, &code, nullptr)) {
      if (pExitCode) *pExitCode = code;
      return FALSE;
    }
    if (s->eventsDelivered == before) return TRUE;
  }
}

BOOL AfxStepMessageLoop(int* pExitCode) {
  afx::Session* s = afx::Current();
  if (!s) return FALSE;
  int code = 0;
  int timeout = -1;
  if (!afx::PumpPending(false, &code, &timeout)) {
    if (pExitCode) *pExitCode = code;
    return FALSE;
  }
  if (!s->ws().waitEvents(timeout)) s->windowSystemEnded = true;
  return TRUE;
}

int AfxRunMessageLoop() {
  int code = 0;
  while (AfxStepMessageLoop(&code)) {
  }
  return code;
}
