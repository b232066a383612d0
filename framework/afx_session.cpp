/*
 * Keeps the one running session and turns callbacks from the window system into queued messages. A
 * callback finds the frame by its native handle, picks the view or frame as target, and appends to
 * the queue that the message pump drains; only geometry and invalidation are applied to windows
 * directly. The handle table links HWND values to windows and drives all these lookups. Timers and
 * deferred deletions are only recorded here. StartSession must run before Current() gives a
 * session, and EndSession detaches the client before destroying it.
 */
#include "framework/afx_session.h"

#include <algorithm>

#include "framework/frame_wnd.h"
#include "framework/view.h"
#include "framework/wnd.h"

namespace afx {

namespace {

std::unique_ptr<Session> g_session;
// Outlives the sessions, so a later session never gets an earlier one's id; the first is 1.
std::uint64_t g_lastSessionId = 0;

std::uintptr_t Key(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }
HWND Handle(std::uintptr_t v) { return reinterpret_cast<HWND>(v); }

// The window that input of a frame goes to: its active view, else the frame.
HWND InputTarget(CFrameWnd* frame) {
  CView* view = frame->GetActiveView();
  return view && view->m_hWnd ? view->m_hWnd : frame->m_hWnd;
}

// Timers shorter than this run at this interval, as the platform's do.
constexpr UINT kMinimumTimerMs = 10;

}  // namespace

Session* Current() { return g_session.get(); }

void StartSession(std::unique_ptr<orvela::platform::WindowSystem> windowSystem) {
  g_session = std::make_unique<Session>(std::move(windowSystem));
  g_session->ws().setClient(g_session.get());
}

void EndSession() {
  if (!g_session) return;
  // The window system must stop calling the session before it goes. While reset() runs the
  // destructor, Current() is already null, so afx::DeferDelete deletes at once instead of queuing.
  g_session->ws().setClient(nullptr);
  g_session.reset();
}

Session::Session(std::unique_ptr<orvela::platform::WindowSystem> windowSystem)
    : id(++g_lastSessionId), m_ws(std::move(windowSystem)) {}

// Runs before the members are destroyed, so the window system and handle table still exist while
// the objects are deleted.
Session::~Session() { DeleteDeferred(); }

HWND Session::NewHandle(CWnd* wnd) {
  // Keys only grow (0x10, 0x11, ...) and are not reused after ReleaseHandle, so a stale handle
  // finds nothing rather than another window. It also makes map order the order of creation, which
  // Windows() relies on.
  const std::uintptr_t key = m_nextHandle++;
  m_handles[key].wnd = wnd;
  return Handle(key);
}

// Gives the same native window the same handle each time. native must not be 0, the value that
// entries of the program's own windows hold.
HWND Session::ForeignHandle(orvela::platform::NativeHandle native) {
  for (const auto& [key, entry] : m_handles)
    if (entry.foreign == native) return Handle(key);
  const std::uintptr_t key = m_nextHandle++;
  m_handles[key].foreign = native;
  return Handle(key);
}

void Session::ReleaseHandle(HWND hwnd) { m_handles.erase(Key(hwnd)); }

CWnd* Session::Lookup(HWND hwnd) const {
  auto it = m_handles.find(Key(hwnd));
  return it == m_handles.end() ? nullptr : it->second.wnd;
}

orvela::platform::NativeHandle Session::Foreign(HWND hwnd) const {
  auto it = m_handles.find(Key(hwnd));
  return it == m_handles.end() ? 0 : it->second.foreign;
}

CFrameWnd* Session::FrameByNative(orvela::platform::NativeHandle native) const {
  // Windows without a native frame would otherwise match 0.
  if (native == 0) return nullptr;
  for (const auto& [key, entry] : m_handles)
    if (entry.wnd && entry.wnd->GetNativeFrame() == native) return dynamic_cast<CFrameWnd*>(entry.wnd);
  return nullptr;
}

std::vector<CWnd*> Session::Windows() const {
  // A copy, so the caller can create or destroy windows while walking it; the pointers can still
  // go stale.
  std::vector<CWnd*> out;
  for (const auto& [key, entry] : m_handles)
    if (entry.wnd) out.push_back(entry.wnd);
  return out;
}

void Session::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned modifiers) {
  QueuedMessage q;
  q.msg.hwnd = hwnd;
  q.msg.message = message;
  q.msg.wParam = wParam;
  q.msg.lParam = lParam;
  q.modifiers = modifiers;
  queue.push_back(q);
}

UINT_PTR Session::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd == nullptr || id == 0) return 0;
  // With tick 1000 and elapse 3, the interval becomes 10 and due 1010.
  const UINT interval = std::max(elapse, kMinimumTimerMs);
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // Setting an existing hwnd and id pair re-arms that timer in place, so a pair occurs once at
  // most.
  if (it == timers.end()) it = timers.insert(timers.end(), Timer{});
  it->hwnd = hwnd;
  it->id = id;
  it->interval = interval;
  it->proc = proc;
  // A fresh number lets code holding a copy of the timer notice that it was set again.
  it->generation = m_nextTimerGeneration++;
  it->due = m_ws->tickCount() + interval;
  return id;
}

bool Session::KillTimer(HWND hwnd, UINT_PTR id) {
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return false;
  timers.erase(it);
  return true;
}

void Session::KillTimersOf(HWND hwnd) {
  std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void Session::DeferDelete(CObject* object) {
  // A second request for a waiting object is ignored, or it would be deleted twice.
  if (std::find(m_deferred.begin(), m_deferred.end(), object) == m_deferred.end())
    m_deferred.push_back(object);
}

void Session::DeleteDeferred() {
  // Deleting an object can defer others (a view's document).
  while (!m_deferred.empty()) {
    std::vector<CObject*> batch;
    // Destructors may append to m_deferred, so the loop walks a separate batch and the next pass
    // takes the additions.
    batch.swap(m_deferred);
    for (CObject* o : batch) delete o;
  }
}

void DeferDelete(CObject* object) {
  if (Session* s = Current())
    s->DeferDelete(object);
  else
    delete object;
}

// Input while a message box is open belongs to the box: the program's
// windows are disabled, as a modal box disables its owner.
void Session::onKey(orvela::platform::NativeHandle frame, unsigned vk, unsigned modifiers) {
  // Counted before the checks, so dropped events count too.
  ++eventsDelivered;
  CFrameWnd* f = FrameByNative(frame);
  if (!f || modalDepth > 0) return;
  // Repeat count 1 in the low word, flags 0 in the high word, as ON_WM_KEYDOWN unpacks them.
  Post(InputTarget(f), WM_KEYDOWN, vk, MAKELPARAM(1, 0), modifiers);
}

void Session::onChar(orvela::platform::NativeHandle frame, char32_t ch, bool afterKey) {
  ++eventsDelivered;
  CFrameWnd* f = FrameByNative(frame);
  // Control characters such as Enter (0x0D), DEL and values past the last Unicode code point
  // produce no WM_CHAR.
  if (!f || modalDepth > 0 || ch < 0x20 || ch == 0x7F || ch > 0x10FFFF) return;
  Post(InputTarget(f), WM_CHAR, ch, MAKELPARAM(1, 0));
  // Must directly follow Post, while the new message is still the last in the queue.
  queue.back().charAfterKey = afterKey;
}

void Session::onVScroll(orvela::platform::NativeHandle frame, int code, int pos) {
  ++eventsDelivered;
  CFrameWnd* f = FrameByNative(frame);
  if (!f || modalDepth > 0) return;
  // Code in the low word, position in the high word, so a position has 16 bits.
  Post(InputTarget(f), WM_VSCROLL,
       MAKEWPARAM(static_cast<unsigned>(code), static_cast<unsigned>(pos)), 0);
}

void Session::onFrameConfigured(orvela::platform::NativeHandle frame, orvela::platform::Rect outer) {
  ++eventsDelivered;
  CFrameWnd* f = FrameByNative(frame);
  if (!f) return;
  // Done even while a box is open, and before posting, so the message's handler runs with the new
  // rectangle applied.
  AfxWndAccess::SetRectFromSystem(*f, outer);
  Post(f->m_hWnd, WM_WINDOWPOSCHANGED, 0, 0);
}

void Session::onCloseRequest(orvela::platform::NativeHandle frame) {
  ++eventsDelivered;
  CFrameWnd* f = FrameByNative(frame);
  if (!f || modalDepth > 0) return;
  // Only posted, so the frame is not destroyed inside the window system's callback.
  Post(f->m_hWnd, WM_CLOSE, 0, 0);
}

void Session::onExpose(orvela::platform::NativeHandle frame) {
  ++eventsDelivered;
  CFrameWnd* f = FrameByNative(frame);
  if (!f) return;
  f->Invalidate(TRUE);
  for (CWnd* child : f->GetChildren()) child->Invalidate(TRUE);
}

}  // namespace afx
