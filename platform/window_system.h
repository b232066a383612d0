// The one interface between the framework and a window system. The framework
// keeps every window's logical state (style words, rectangles, texts, scroll
// ranges, timers, the message queue); a backend only realises frames on its
// display, measures and draws text, shows message boxes, and reports input.
//
// Backends: platform/x11 (Xlib + Xft), platform/term (ncursesw) and
// platform/headless (in memory, for tests and scripting). Each is the only code
// that includes its library's headers.
//
// Units are the backend's own: pixels on X11 and headless, character cells in a
// terminal. Rectangles of frames are outer rectangles, in screen coordinates,
// decorations included. Text is UTF-16.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::platform {

using NativeHandle = std::uint64_t;  // 0 means none
using FontHandle = std::uint64_t;    // 0 means the font a fresh device context holds

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int cx = 0, cy = 0;
  bool operator==(const Size&) const = default;
};

// Style bits a backend looks at (the frame's and the view's style words).
inline constexpr std::uint32_t kStyleCaption = 0x00C00000;  // title bar: border | dialog frame
inline constexpr std::uint32_t kStyleBorder = 0x00800000;   // thin border
inline constexpr std::uint32_t kStyleVScroll = 0x00200000;  // vertical scroll bar of the view

// Virtual-key codes: the classic values. This list is the one place they are
// defined; the framework, every backend and the resource compiler (which reads
// the names in accelerator tables) expand it. X(NAME, code) for each key.
#define ORVELA_VIRTUAL_KEYS(X)                                                                  \
  X(VK_BACK, 0x08) X(VK_TAB, 0x09) X(VK_CLEAR, 0x0C) X(VK_RETURN, 0x0D) X(VK_SHIFT, 0x10)       \
  X(VK_CONTROL, 0x11) X(VK_MENU, 0x12) X(VK_PAUSE, 0x13) X(VK_CAPITAL, 0x14)                    \
  X(VK_ESCAPE, 0x1B) X(VK_SPACE, 0x20) X(VK_PRIOR, 0x21) X(VK_NEXT, 0x22) X(VK_END, 0x23)       \
  X(VK_HOME, 0x24) X(VK_LEFT, 0x25) X(VK_UP, 0x26) X(VK_RIGHT, 0x27) X(VK_DOWN, 0x28)           \
  X(VK_SELECT, 0x29) X(VK_EXECUTE, 0x2B) X(VK_SNAPSHOT, 0x2C) X(VK_INSERT, 0x2D)                \
  X(VK_DELETE, 0x2E) X(VK_HELP, 0x2F) X(VK_LWIN, 0x5B) X(VK_RWIN, 0x5C) X(VK_APPS, 0x5D)        \
  X(VK_NUMPAD0, 0x60) X(VK_MULTIPLY, 0x6A) X(VK_ADD, 0x6B) X(VK_SEPARATOR, 0x6C)                \
  X(VK_SUBTRACT, 0x6D) X(VK_DECIMAL, 0x6E) X(VK_DIVIDE, 0x6F) X(VK_F1, 0x70) X(VK_F24, 0x87)    \
  X(VK_NUMLOCK, 0x90) X(VK_SCROLL, 0x91) X(VK_OEM_1, 0xBA) X(VK_OEM_PLUS, 0xBB)                 \
  X(VK_OEM_COMMA, 0xBC) X(VK_OEM_MINUS, 0xBD) X(VK_OEM_PERIOD, 0xBE) X(VK_OEM_2, 0xBF)          \
  X(VK_OEM_3, 0xC0) X(VK_OEM_4, 0xDB) X(VK_OEM_5, 0xDC) X(VK_OEM_6, 0xDD) X(VK_OEM_7, 0xDE)
// Letters and digits are their upper-case ASCII codes ('A', '0'); the keypad
// digits run from VK_NUMPAD0 and the function keys from VK_F1 to VK_F24.

#define ORVELA_DEFINE_VIRTUAL_KEY(name, code) inline constexpr unsigned name = code;
ORVELA_VIRTUAL_KEYS(ORVELA_DEFINE_VIRTUAL_KEY)
#undef ORVELA_DEFINE_VIRTUAL_KEY

// Modifier bits of a key press.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModCtrl = 2;
inline constexpr unsigned kModAlt = 4;

// Vertical scroll-bar notification codes.
inline constexpr int kSbLineUp = 0, kSbLineDown = 1, kSbPageUp = 2, kSbPageDown = 3,
                     kSbThumbPosition = 4, kSbThumbTrack = 5, kSbTop = 6, kSbBottom = 7,
                     kSbEndScroll = 8;

// What CreateFont asked for that a backend uses to choose a face (the face
// already cut to 31 characters); the rest of
// the request (width, escapement, underline, character set, precision,
// quality, pitch) stays in the framework's LOGFONT, since no display here
// renders it.
struct FontSpec {
  std::u16string face;
  int height = 0;  // negative: character height; positive: cell height; 0: default
  int weight = 0;  // 0: the default weight (400)
  bool italic = false;
};

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

struct FrameState {
  std::u16string title;
  std::uint32_t style = 0;  // the frame's whole style word
  Rect outer;               // screen coordinates, decorations included
  bool visible = false;
  bool topmost = false;
  bool hasMenu = false;  // a menu is attached (no backend shows it; reported by headless)
};

// The view that fills a frame's client area.
struct ViewState {
  std::uint32_t style = 0;  // the view's style word; kStyleVScroll shows the bar
  int scrollMin = 0, scrollMax = 0, scrollPos = 0;
};

// One clipped text output, in view client coordinates. The top left corner of
// the text is at (x, y); nothing outside clip is drawn.
struct TextRun {
  int x = 0, y = 0;
  std::u16string text;
  Rect clip;
  FontHandle font = 0;
  // Drawn in the selection colours (reverse: window colour on text colour),
  // its clip filled: a search match.
  bool highlight = false;
};

// One paint of the view: the client area erased to the window colour (white),
// then the runs drawn in black, or highlighted.
struct ViewPaint {
  std::vector<TextRun> runs;
};

// Implemented by the framework; called by a backend from inside waitEvents (and
// from nowhere else), on the one UI thread.
class WindowSystemClient {
 public:
  virtual ~WindowSystemClient() = default;
  // A key press (auto-repeat gives further presses): a virtual-key code and the
  // modifier bits held.
  virtual void onKey(NativeHandle frame, unsigned vk, unsigned modifiers) = 0;
  // A character typed, as a Unicode code point; never a control character
  // (Enter, Backspace, Tab and Escape are keys only). afterKey: the key press
  // that onKey reported just before typed it, and the character counts only
  // if the accelerator table leaves that press alone. Otherwise the
  // character has no key press of its own (a terminal's character, an input
  // method's text, a script's text).
  virtual void onChar(NativeHandle /*frame*/, char32_t /*ch*/, bool /*afterKey*/) {}
  // A notification from the view's vertical scroll bar (kSb* codes).
  virtual void onVScroll(NativeHandle frame, int code, int pos) = 0;
  // The frame's outer rectangle changed outside the program's control (window
  // manager, user, terminal resize).
  virtual void onFrameConfigured(NativeHandle frame, Rect outer) = 0;
  // The user asked to close the frame.
  virtual void onCloseRequest(NativeHandle frame) = 0;
  // The frame's contents were lost; the view must be painted again.
  virtual void onExpose(NativeHandle frame) = 0;
};

// The program's own part of a run's report, which main installs. Only the
// headless scripting mode reports runs; the other window systems ignore it.
class RunReport {
 public:
  virtual ~RunReport() = default;
  // JSON members ("top_line":0,"rows":[...], no braces) that every state
  // report adds to its view.
  virtual std::string viewMembers() = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual const char* name() const = 0;  // "x11", "terminal", "headless"
  virtual void setClient(WindowSystemClient* client) = 0;

  // Frames. createFrame and updateFrame return the outer rectangle actually
  // applied (a terminal keeps frames on its screen).
  virtual NativeHandle createFrame(const FrameState& state) = 0;
  virtual Rect updateFrame(NativeHandle frame, const FrameState& state) = 0;
  virtual void destroyFrame(NativeHandle frame) = 0;
  // The client area of a frame with this outer rectangle and style.
  virtual Size frameClientSize(NativeHandle frame, const Rect& outer, std::uint32_t style) = 0;
  // Width that the vertical scroll bar takes from the view's client area.
  virtual int verticalScrollBarWidth() = 0;
  virtual void updateView(NativeHandle frame, const ViewState& state) = 0;

  // Fonts and text.
  virtual FontHandle createFont(const FontSpec& wanted) = 0;  // 0 on failure
  virtual void destroyFont(FontHandle font) = 0;
  virtual TextMetrics textMetrics(FontHandle font) = 0;
  virtual Size textExtent(FontHandle font, std::u16string_view text) = 0;
  virtual void paintView(NativeHandle frame, const ViewPaint& paint) = 0;

  // Message boxes. openMessageBox shows a modal box (owner may be 0: no frame
  // yet); the framework keeps running its own messages and timers, and calls
  // waitEvents, until messageBoxOpen says the box was closed. Keys go to the
  // box while it is open.
  virtual std::uint64_t openMessageBox(NativeHandle owner, std::u16string_view caption,
                                       std::u16string_view text, unsigned type) = 0;
  virtual bool messageBoxOpen(std::uint64_t box) = 0;

  // Waits up to timeoutMs milliseconds (-1: without limit) for native events
  // and delivers them to the client. Returns false once no event can ever come
  // again (the display is gone, the script has ended); the framework then ends
  // its message loop.
  virtual bool waitEvents(int timeoutMs) = 0;
  // Once waitEvents has returned false: whether the window system was lost
  // (the X display went away) rather than ended in order. The program then
  // ends with a status that is not 0; the backend has told the user why.
  virtual bool lost() const { return false; }
  // Milliseconds, 32-bit, wrapping.
  virtual std::uint32_t tickCount() = 0;

  // Whether the program shows its first screen while start-up is still busy
  // (the first pass over a large file), where a user waits on a real clock.
  // The headless desktop says no: its time is virtual and what it reports
  // of a run must not change.
  virtual bool showsFirstScreenEarly() const { return true; }
  // Called while the program is busy and not waiting for events: brings the
  // display up to date with what was drawn (a terminal draws only when it
  // waits; X11 puts back what was painted where it was exposed). Delivers no
  // event to the client.
  virtual void presentWhileBusy() {}

  // Reporting the run: the program's part of each state report, and the exit
  // code, which the framework passes once, before it releases the window
  // system. A window system that reports nothing ignores both.
  virtual void setRunReport(RunReport* report) { (void)report; }
  virtual void runEnded(int code) { (void)code; }

  // Top-level windows of other programs (the host).
  virtual NativeHandle findForeignWindow(std::u16string_view title) = 0;
  // Sends a message and waits until it was handled, the window is gone, or the
  // backend's bound passes. Returns whether it was handled.
  virtual bool sendForeignMessage(NativeHandle window, std::uint32_t message, std::uint64_t wparam,
                                  std::int64_t lparam) = 0;
};

// Chooses the window system from ORVELA_UI, DISPLAY and the terminal; on
// failure returns null with a message for the user in error.
std::unique_ptr<WindowSystem> SelectWindowSystem(std::string& error);
// True when the window system SelectWindowSystem picks takes its commands
// from standard input (the headless scripting mode).
bool WindowSystemReadsStandardInput();

}  // namespace orvela::platform
