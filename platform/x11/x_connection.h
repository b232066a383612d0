// The connection to the X server: the one place that makes window, property
// and event requests. Everything else in the backend says what it wants in
// these terms (atoms by name, properties as values) and never calls Xlib for
// windows itself; fonts and drawing (Xft) are the only other X users.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform::x11 {

struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

class XConnection {
 public:
  static std::unique_ptr<XConnection> Open(std::string& error);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  Visual* visual() const;
  Colormap colormap() const;
  int screenWidth() const;
  int screenHeight() const;
  // The server went away (the user is told once, on stderr, when it is noticed).
  bool lost() const;

  Atom atom(const char* name);

  // Windows.
  Window createWindow(Window parent, const Rect& rect, long eventMask, bool inputOnly = false);
  void destroyWindow(Window w);
  void moveResize(Window w, const Rect& rect);  // sizes below 1 become 1
  void map(Window w);
  void unmap(Window w);
  void selectInput(Window w, long eventMask);
  void focus(Window w);
  // The window's top-left corner in root coordinates and its size.
  std::optional<Rect> rootGeometry(Window w);
  bool exists(Window w);
  std::vector<Window> children(Window w);

  // Properties.
  void setUtf8(Window w, const char* property, std::string_view utf8);
  void setLatin1(Window w, const char* property, std::string_view latin1);
  void setAtoms(Window w, const char* property, const std::vector<Atom>& atoms);
  void setCardinals(Window w, const char* property, const std::vector<long>& values);
  void setWindowProperty(Window w, const char* property, Window value);
  void setTypedLongs(Window w, const char* property, const char* type,
                     const std::vector<long>& values);
  void deleteProperty(Window w, const char* property);
  void setClassHint(Window w, const char* resName, const char* resClass);
  void setNormalHints(Window w, const Rect& rect, bool fixedSize = false);
  void setInputHint(Window w);
  struct PropertyValue {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;  // format 8
    std::vector<long> longs;           // format 32
  };
  std::optional<PropertyValue> property(Window w, const char* property);
  std::optional<std::vector<long>> longs(Window w, const char* property);

  // Window-manager dealings.
  bool windowManagerRunning();
  std::optional<FrameExtents> frameExtents(Window w);
  void sendClientMessage(Window destination, Window about, const char* type,
                         const std::array<long, 5>& data, long eventMask);
  void replyToPing(const XClientMessageEvent& ping);

  // Events.
  // The key symbol of a key event: as the modifiers make it (index -1), or of
  // one column of the keyboard map.
  unsigned long keysym(XKeyEvent& event, int index = -1);
  void refreshKeyboardMapping(XMappingEvent& event);
  // The characters a key press types, through the locale's input method when
  // one opens (UTF-8), else as Latin-1 from the key symbol.
  std::u32string typedText(XKeyEvent& event);
  // Lets the input method see an event first (compose sequences); true when
  // it took the event.
  bool filterEvent(XEvent& event);
  // Replaces event by the newest queued event of its type and window, if any.
  void skipToLatest(XEvent& event);
  void flush();
  // Waits until the server has handled every request sent.
  void sync();
  int pending();
  void nextEvent(XEvent& event);
  // Takes the first queued (or arriving) event that matches, if any.
  bool takeEvent(XEvent& event, bool (*match)(const XEvent&, void*), void* context);
  enum class WaitResult { Ready, Timeout, Closed };
  // Waits until the connection has something to read, or timeoutMs pass (-1: forever).
  WaitResult waitReadable(int timeoutMs);

  // Counts the X errors of the requests made while it lives (and makes them
  // harmless): windows of other clients may vanish at any moment.
  class ErrorTrap {
   public:
    explicit ErrorTrap(XConnection& connection);
    ~ErrorTrap();
    bool failed();  // syncs with the server first
   private:
    XConnection& connection_;
    int before_;
  };

 private:
  explicit XConnection(Display* display);

  Display* display_;
  int screen_;
  Window root_;
  std::map<std::string, Atom, std::less<>> atoms_;
  XIM inputMethod_ = nullptr;
  bool inputMethodTried_ = false;
  std::map<Window, XIC> inputContexts_;  // made at a window's first key press
  XIC inputContext(Window w);
};

}  // namespace orvela::platform::x11
