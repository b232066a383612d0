// The framework's running state between AfxWinInit and AfxWinTerm: the window
// system, the handle table, the message queue, the timers and the objects
// waiting to be deleted. Internal to the framework.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/win_defs.h"
#include "platform/window_system.h"

class CObject;
class CWnd;
class CFrameWnd;

namespace afx {

struct QueuedMessage {
  MSG msg;
  unsigned modifiers = 0;  // the modifier keys of a key message
  bool charAfterKey = false;  // WM_CHAR typed by the WM_KEYDOWN just before it
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  DWORD due = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t generation = 0;  // changes whenever the timer is set anew
};

class Session : public orvela::platform::WindowSystemClient {
 public:
  explicit Session(std::unique_ptr<orvela::platform::WindowSystem> windowSystem);
  ~Session() override;

  orvela::platform::WindowSystem& ws() { return *m_ws; }
  const std::uint64_t id;

  // Handles: the program's windows and the foreign windows it has found.
  HWND NewHandle(CWnd* wnd);
  HWND ForeignHandle(orvela::platform::NativeHandle native);
  void ReleaseHandle(HWND hwnd);
  CWnd* Lookup(HWND hwnd) const;
  orvela::platform::NativeHandle Foreign(HWND hwnd) const;  // 0 for own or unknown
  CFrameWnd* FrameByNative(orvela::platform::NativeHandle native) const;
  // The program's windows in order of creation.
  std::vector<CWnd*> Windows() const;

  // Queue.
  void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned modifiers = 0);
  std::deque<QueuedMessage> queue;

  // Timers.
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void KillTimersOf(HWND hwnd);
  std::vector<Timer> timers;

  // Objects deleted once no message is being handled.
  void DeferDelete(CObject* object);
  void DeleteDeferred();
  int dispatchDepth = 0;
  int modalDepth = 0;

  std::uint64_t eventsDelivered = 0;  // calls from the window system so far
  unsigned keyModifiers = 0;          // of the key message being handled
  bool lastKeyTranslated = false;      // the last WM_KEYDOWN was translated
  bool windowSystemEnded = false;      // waitEvents said no event can come
  std::optional<int> deferredQuit;     // a quit taken inside a modal loop

  // WindowSystemClient.
  void onKey(orvela::platform::NativeHandle frame, unsigned vk, unsigned modifiers) override;
  void onChar(orvela::platform::NativeHandle frame, char32_t ch, bool afterKey) override;
  void onVScroll(orvela::platform::NativeHandle frame, int code, int pos) override;
  void onFrameConfigured(orvela::platform::NativeHandle frame, orvela::platform::Rect outer) override;
  void onCloseRequest(orvela::platform::NativeHandle frame) override;
  void onExpose(orvela::platform::NativeHandle frame) override;

 private:
  struct HandleEntry {
    CWnd* wnd = nullptr;
    orvela::platform::NativeHandle foreign = 0;
  };
  std::unique_ptr<orvela::platform::WindowSystem> m_ws;
  std::map<std::uintptr_t, HandleEntry> m_handles;
  std::uintptr_t m_nextHandle = 0x10;
  std::uint64_t m_nextTimerGeneration = 1;
  std::vector<CObject*> m_deferred;
};

// The running session, or null outside AfxWinInit .. AfxWinTerm.
Session* Current();
void StartSession(std::unique_ptr<orvela::platform::WindowSystem> windowSystem);
void EndSession();

// Handles the queued messages, the due timers and painting until nothing is
// left. Outside a modal loop a quit message ends it: false, with its code.
// Inside one the quit is kept in deferredQuit. *timeoutMs receives the time
// to the nearest timer (-1: none).
bool PumpPending(bool modal, int* quitCode, int* timeoutMs);

// Waits for a message box of the window system to close, handling messages.
void RunModalLoop(std::uint64_t box);

// Deletes the object now, or once no message is being handled.
void DeferDelete(CObject* object);

}  // namespace afx

// Access to CWnd's private state for the framework's own code.
struct AfxWndAccess {
  static void SetStyle(CWnd& wnd, DWORD style);
  static BOOL SetPos(CWnd& wnd, HWND after, int x, int y, int cx, int cy, UINT flags);
  static void SetRectFromSystem(CWnd& wnd, const orvela::platform::Rect& outer);
  static void Recalc(CWnd& wnd);
  static SIZE ClientSize(const CWnd& wnd) ;
  static bool IsShown(const CWnd& wnd);
};
