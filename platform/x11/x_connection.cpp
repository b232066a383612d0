/*
 * Wraps one Xlib display: opening and closing it, and the window, property, keyboard and event
 * requests made on it. Xlib's handlers are plain functions, so they report through globals:
 * OnXError counts protocol errors, and the I/O handlers set the lost flag that other methods test
 * before touching the display. Queries on windows that may vanish run under an ErrorTrap, which
 * compares the error count before and after and turns a failure into an empty answer. The property
 * setters have no trap of their own, so their errors are printed unless the caller holds one.
 */
#include "platform/x11/x_connection.h"

#include "platform/utf8.h"

#include <poll.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>

namespace orvela::platform::x11 {
namespace {

// One UI thread and one connection: plain globals are enough.
int g_errorCount = 0;
// A depth rather than a flag because traps nest; errors are printed only at zero.
int g_trapDepth = 0;
// Set once and never cleared, so a lost connection stays lost for the rest of the process.
bool g_connectionLost = false;

// Xlib's default handler would end the process; returning drops the failed request and carries on.
// The count rises inside a trap too, since that is what ErrorTrap compares. No X request may be
// made from here.
int OnXError(Display* display, XErrorEvent* error) {
  ++g_errorCount;
  if (g_trapDepth == 0) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "orvela: X error: %s (request %d.%d, resource 0x%lx)\n", text,
                 error->request_code, error->minor_code, error->resourceid);
  }
  return 0;
}

char g_displayName[256] = {};

// The one line that tells the user why the program ends.
void ConnectionLost() {
  // Both I/O handlers and waitReadable end up here, and only the first arrival prints.
  if (g_connectionLost) return;
  g_connectionLost = true;
  std::fprintf(stderr, "orvela: the connection to the X display \"%s\" was lost\n", g_displayName);
}

// Because this returns, Xlib goes on to the exit handler, whose default would end the process;
// Open replaces that one as well.
int OnXIOError(Display*) {
  ConnectionLost();
  return 0;
}

// The protocol carries positions in 16 bits and sizes in 15 usable bits; a
// settings file may ask for more.
int ClampPosition(int v) { return std::clamp(v, -32768, 32767); }
// The lower bound is 1 because the server refuses a window of zero width or height: 0 becomes 1,
// and 40000 becomes 32767.
unsigned ClampSize(int v) { return static_cast<unsigned>(std::clamp(v, 1, 32767)); }

// Returning instead of exiting leaves the display unusable but the program
// free to end in order.
void OnXIOErrorExit(Display*, void*) { ConnectionLost(); }

}  // namespace

std::unique_ptr<XConnection> XConnection::Open(std::string& error) {
  // Read only for the error message; XOpenDisplay(nullptr) looks at DISPLAY itself.
  const char* name = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
    return nullptr;
  }
  // Copied now so that ConnectionLost need not ask a broken display for its name.
  std::snprintf(g_displayName, sizeof g_displayName, "%s", DisplayString(display));
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
  // For finding the request behind an X error: every request waits for its answer.
  if (std::getenv("ORVELA_X11_SYNC")) XSynchronize(display, True);
  // The constructor is private, out of make_unique's reach.
  return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::XConnection(Display* display)
    : display_(display), screen_(DefaultScreen(display)), root_(RootWindow(display, screen_)) {}

XConnection::~XConnection() {
  // Closing would talk to a server that is gone, so everything is left to the end of the process.
  if (g_connectionLost) return;
  // Contexts belong to the input method and the method to the display, so they are freed in that
  // order.
  for (auto& [window, context] : inputContexts_) XDestroyIC(context);
  if (inputMethod_) XCloseIM(inputMethod_);
  XCloseDisplay(display_);
}

Visual* XConnection::visual() const { return DefaultVisual(display_, screen_); }
Colormap XConnection::colormap() const { return DefaultColormap(display_, screen_); }
int XConnection::screenWidth() const { return DisplayWidth(display_, screen_); }
int XConnection::screenHeight() const { return DisplayHeight(display_, screen_); }
bool XConnection::lost() const { return g_connectionLost; }

// The first use of a name costs a round trip, later ones a map look-up. Entries never go stale,
// since an atom keeps its value for as long as the server runs.
Atom XConnection::atom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  Atom a = XInternAtom(display_, name, False);
  atoms_.emplace(name, a);
  return a;
}

Window XConnection::createWindow(Window parent, const Rect& rect, long eventMask, bool inputOnly) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = eventMask;
  attributes.background_pixel = WhitePixel(display_, screen_);
  // Keeps the old contents at the top-left corner on a resize, where the default would discard
  // them.
  attributes.bit_gravity = NorthWestGravity;
  attributes.win_gravity = NorthWestGravity;
  const unsigned width = static_cast<unsigned>(std::max(1, rect.width()));
  const unsigned height = static_cast<unsigned>(std::max(1, rect.height()));
  // The server rejects a background or bit gravity on an InputOnly window, and its depth and
  // border must be 0, so only the event mask is passed.
  if (inputOnly) {
    return XCreateWindow(display_, parent, rect.left, rect.top, width, height, 0, 0, InputOnly,
                         CopyFromParent, CWEventMask, &attributes);
  }
  return XCreateWindow(display_, parent, rect.left, rect.top, width, height, 0, CopyFromParent,
                       InputOutput, CopyFromParent,
                       CWEventMask | CWBackPixel | CWBitGravity | CWWinGravity, &attributes);
}

void XConnection::destroyWindow(Window w) {
  // The context names this window, so it goes first. Its entry must go too, or a later window
  // given the same id would be handed a dead context.
  if (auto it = inputContexts_.find(w); it != inputContexts_.end()) {
    XDestroyIC(it->second);
    inputContexts_.erase(it);
  }
  XDestroyWindow(display_, w);
}

void XConnection::moveResize(Window w, const Rect& rect) {
  XMoveResizeWindow(display_, w, ClampPosition(rect.left), ClampPosition(rect.top),
                    ClampSize(rect.width()), ClampSize(rect.height()));
}

void XConnection::map(Window w) { XMapRaised(display_, w); }
// Withdrawing also sends the root a synthetic UnmapNotify, which lets a window manager release a
// window that is already iconified; a plain unmap would not.
void XConnection::unmap(Window w) { XWithdrawWindow(display_, w, screen_); }
void XConnection::selectInput(Window w, long eventMask) { XSelectInput(display_, w, eventMask); }
// The server answers with an error if the window is not viewable, so check that it is mapped
// first, as messageBoxOpen does.
void XConnection::focus(Window w) { XSetInputFocus(display_, w, RevertToParent, CurrentTime); }

std::optional<Rect> XConnection::rootGeometry(Window w) {
  ErrorTrap trap(*this);
  Window rootReturn = None, child = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, w, &rootReturn, &x, &y, &width, &height, &border, &depth))
    return std::nullopt;
  // XGetGeometry's x and y are relative to the parent, which may be a manager's frame, so they are
  // dropped and the window's own (0, 0) is translated instead. A 640 by 480 window at (4, 24) in a
  // borderless frame at (100, 50) gives {104, 74, 744, 554}.
  int rx = 0, ry = 0;
  if (!XTranslateCoordinates(display_, w, root_, 0, 0, &rx, &ry, &child)) return std::nullopt;
  if (trap.failed()) return std::nullopt;
  return Rect{rx, ry, rx + static_cast<int>(width), ry + static_cast<int>(height)};
}

bool XConnection::exists(Window w) {
  ErrorTrap trap(*this);
  XWindowAttributes attributes;
  const bool ok = XGetWindowAttributes(display_, w, &attributes) != 0;
  return ok && !trap.failed();
}

// Lists the children in stacking order, bottom-most first. A failure and a window without children
// both give an empty list.
std::vector<Window> XConnection::children(Window w) {
  ErrorTrap trap(*this);
  Window rootReturn = None, parent = None;
  Window* list = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(display_, w, &rootReturn, &parent, &list, &count) && list)
    out.assign(list, list + count);
  if (list) XFree(list);
  if (trap.failed()) out.clear();
  return out;
}

void XConnection::setUtf8(Window w, const char* property, std::string_view utf8) {
  XChangeProperty(display_, w, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

void XConnection::setLatin1(Window w, const char* property, std::string_view latin1) {
  XChangeProperty(display_, w, atom(property), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()),
                  static_cast<int>(latin1.size()));
}

void XConnection::setAtoms(Window w, const char* property, const std::vector<Atom>& atoms) {
  XChangeProperty(display_, w, atom(property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

// Format 32 means an array of long to Xlib, even where long has 64 bits, so the values must not be
// stored as 32-bit integers. setAtoms, setWindowProperty and setTypedLongs depend on the same
// rule.
void XConnection::setCardinals(Window w, const char* property, const std::vector<long>& values) {
  XChangeProperty(display_, w, atom(property), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

void XConnection::setWindowProperty(Window w, const char* property, Window value) {
  XChangeProperty(display_, w, atom(property), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

void XConnection::setTypedLongs(Window w, const char* property, const char* type,
                                const std::vector<long>& values) {
  XChangeProperty(display_, w, atom(property), atom(type), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

void XConnection::deleteProperty(Window w, const char* property) {
  XDeleteProperty(display_, w, atom(property));
}

void XConnection::setClassHint(Window w, const char* resName, const char* resClass) {
  XClassHint hint;
  // XClassHint wants writable strings; these copies only have to outlive the call below.
  std::string name = resName, cls = resClass;
  hint.res_name = name.data();
  hint.res_class = cls.data();
  XSetClassHint(display_, w, &hint);
}

void XConnection::setNormalHints(Window w, const Rect& rect, bool fixedSize) {
  XSizeHints hints{};
  // The US flags mark position and size as the user's choice, which managers tend to respect more
  // than a program's.
  hints.flags = USPosition | USSize | PWinGravity;
  hints.x = ClampPosition(rect.left);
  hints.y = ClampPosition(rect.top);
  hints.width = static_cast<int>(ClampSize(rect.width()));
  hints.height = static_cast<int>(ClampSize(rect.height()));
  if (fixedSize) {
    hints.flags |= PMinSize | PMaxSize;
    // Equal minimum and maximum tell the manager that the window cannot be resized.
    hints.min_width = hints.max_width = hints.width;
    hints.min_height = hints.max_height = hints.height;
  }
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(display_, w, &hints);
}

void XConnection::setInputHint(Window w) {
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(display_, w, &hints);
}

// Copies the property out so that Xlib's buffer can be freed here. Nullopt means missing or
// failed; a property that exists but is empty gives a value with empty vectors.
std::optional<XConnection::PropertyValue> XConnection::property(Window w, const char* name) {
  ErrorTrap trap(*this);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so up to 4 MiB are read; a longer property is cut
  // there.
  const int status = XGetWindowProperty(display_, w, atom(name), 0, 1 << 20, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  std::optional<PropertyValue> out;
  if (status == Success && type != None && !trap.failed()) {
    PropertyValue value;
    value.type = type;
    value.format = format;
    if (format == 8) {
      // count is in items of the given format, not in bytes.
      value.bytes.assign(data, data + count);
    } else if (format == 32) {
      const long* longs = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as long
      value.longs.assign(longs, longs + count);
    } else if (format == 16) {
      const short* shorts = reinterpret_cast<const short*>(data);
      value.longs.assign(shorts, shorts + count);
    }
    out = std::move(value);
  }
  if (data) XFree(data);
  return out;
}

// An empty vector is a possible answer, so callers check the size before indexing.
std::optional<std::vector<long>> XConnection::longs(Window w, const char* name) {
  auto value = property(w, name);
  if (!value || value->format != 32) return std::nullopt;
  return value->longs;
}

bool XConnection::windowManagerRunning() {
  auto check = longs(root_, "_NET_SUPPORTING_WM_CHECK");
  // The property can outlive the manager that set it, so the window it names must still exist.
  if (check && !check->empty() && exists(static_cast<Window>((*check)[0]))) return true;
  // Older managers announce nothing; one holding the redirect is there all the same.
  ErrorTrap trap(*this);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root_, &attributes);
  // all_event_masks covers the selections of all clients, not just ours, and the server grants the
  // redirect on a window to one client at a time.
  return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

std::optional<FrameExtents> XConnection::frameExtents(Window w) {
  auto values = longs(w, "_NET_FRAME_EXTENTS");
  // The four values come as left, right, top, bottom, the order of FrameExtents; fewer than four
  // count as no answer.
  if (!values || values->size() < 4) return std::nullopt;
  auto v = *values;
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                      static_cast<int>(v[3])};
}

// destination receives the event while about is the window it speaks of; they differ when a
// request concerning our window is sent to the root.
void XConnection::sendClientMessage(Window destination, Window about, const char* type,
                                    const std::array<long, 5>& data, long eventMask) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = about;
  event.xclient.message_type = atom(type);
  event.xclient.format = 32;
  std::copy(data.begin(), data.end(), event.xclient.data.l);
  XSendEvent(display_, destination, False, eventMask, &event);
}

// The reply is the ping itself with only the window changed to the root; the data stays as it came
// so that the manager can match it to its question.
void XConnection::replyToPing(const XClientMessageEvent& ping) {
  XEvent reply{};
  reply.xclient = ping;
  reply.xclient.window = root_;
  XSendEvent(display_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
}

unsigned long XConnection::keysym(XKeyEvent& event, int index) {
  if (index >= 0) return XLookupKeysym(&event, index);
  char text[32];
  KeySym symbol = NoSymbol;
  // Only the symbol is wanted; the text is thrown away.
  XLookupString(&event, text, sizeof text, &symbol, nullptr);
  return symbol;
}

void XConnection::refreshKeyboardMapping(XMappingEvent& event) { XRefreshKeyboardMapping(&event); }

XIC XConnection::inputContext(Window w) {
  // One attempt per connection: without the flag, a missing input method would be searched for
  // again at each key press.
  if (!inputMethodTried_) {
    inputMethodTried_ = true;
    // The user's input method, else the locale's own (compose sequences).
    if (XSupportsLocale()) {
      XSetLocaleModifiers("");
      inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
      if (!inputMethod_) {
        XSetLocaleModifiers("@im=none");
        inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
      }
    }
  }
  if (!inputMethod_) return nullptr;
  if (auto it = inputContexts_.find(w); it != inputContexts_.end()) return it->second;
  // With these styles the input method shows any composition itself, so no drawing callbacks are
  // needed.
  XIC context = XCreateIC(inputMethod_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, w, XNFocusWindow, w, nullptr);
  // A failed context is not stored, so the next key press tries again.
  if (context) inputContexts_[w] = context;
  return context;
}

std::u32string XConnection::typedText(XKeyEvent& event) {
  std::u32string out;
  char text[64];
  if (XIC context = inputContext(event.window)) {
    KeySym symbol = NoSymbol;
    Status status = 0;
    const int n = Xutf8LookupString(context, &event, text, sizeof text, &symbol, &status);
    // Only these two statuses mean that text was written. A bare key symbol, or text longer than
    // the 64-byte buffer, gives an empty result.
    if ((status != XLookupChars && status != XLookupBoth) || n <= 0) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t left = static_cast<std::size_t>(n);
    while (left > 0) {
      const Utf8Step step = DecodeUtf8(p, left);
      // A sequence cut off at the end swallows the rest, which ends the loop; an invalid one is
      // skipped without output. The bytes C3 A9 decode in one step of 2 to the single code point
      // U+00E9.
      const std::size_t used = step.kind == Utf8Kind::incomplete ? left : step.length;
      if (step.kind == Utf8Kind::valid) out.push_back(step.codePoint);
      p += used;
      left -= used;
    }
    return out;
  }
  KeySym symbol = NoSymbol;
  const int n = XLookupString(&event, text, sizeof text, &symbol, nullptr);
  // A Latin-1 byte is its own code point. The cast keeps 0xE9 from becoming 0xFFFFFFE9 where char
  // is signed.
  for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(text[i]));
  return out;
}

// The method is opened by the first typedText call, so until then events pass unfiltered.
bool XConnection::filterEvent(XEvent& event) {
  return inputMethod_ != nullptr && XFilterEvent(&event, None) == True;
}

void XConnection::skipToLatest(XEvent& event) {
  const Window window = event.xany.window;
  const int type = event.type;
  // Each match overwrites event and leaves the queue; when none is left, event keeps the last one
  // found. Events of other types or windows stay queued in order.
  while (XCheckTypedWindowEvent(display_, window, type, &event)) {
  }
}

void XConnection::flush() {
  if (!g_connectionLost) XFlush(display_);
}

void XConnection::sync() {
  if (!g_connectionLost) XSync(display_, False);
}

int XConnection::pending() { return g_connectionLost ? 0 : XPending(display_); }
// Blocks on an empty queue, so call it only after pending() returned more than 0.
void XConnection::nextEvent(XEvent& event) { XNextEvent(display_, &event); }

bool XConnection::takeEvent(XEvent& event, bool (*match)(const XEvent&, void*), void* context) {
  if (g_connectionLost) return false;
  struct Predicate {
    bool (*match)(const XEvent&, void*);
    void* context;
  } predicate{match, context};
  // Xlib takes a plain function pointer, so the match and its context travel through the argument.
  // predicate may live on the stack because it is used only during the call.
  auto trampoline = [](Display*, XEvent* e, XPointer arg) -> Bool {
    auto* p = reinterpret_cast<Predicate*>(arg);
    return p->match(*e, p->context) ? True : False;
  };
  return XCheckIfEvent(display_, &event, trampoline, reinterpret_cast<XPointer>(&predicate));
}

XConnection::WaitResult XConnection::waitReadable(int timeoutMs) {
  if (g_connectionLost) return WaitResult::Closed;
  // Requests still in the buffer would never be answered, and the wait for their answer could last
  // forever.
  XFlush(display_);
  // Events that Xlib has already read no longer show on the socket, so poll would sleep with work
  // at hand.
  if (XEventsQueued(display_, QueuedAlready) > 0) return WaitResult::Ready;
  pollfd fd{ConnectionNumber(display_), POLLIN, 0};
  int n;
  do {
    n = ::poll(&fd, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return WaitResult::Timeout;
  // Hang-up with data still buffered: let Xlib read what is there first.
  if (n < 0 || (fd.revents & (POLLERR | POLLNVAL)) || ((fd.revents & POLLHUP) && !(fd.revents & POLLIN))) {
    ConnectionLost();
    return WaitResult::Closed;
  }
  return WaitResult::Ready;
}

XConnection::ErrorTrap::ErrorTrap(XConnection& connection)
    : connection_(connection), before_(g_errorCount) {
  ++g_trapDepth;
}

XConnection::ErrorTrap::~ErrorTrap() {
  // Errors arrive some time after their request; without this sync, late ones would come in after
  // the depth has dropped and be printed.
  if (!g_connectionLost) XSync(connection_.display_, False);
  --g_trapDepth;
}

// A lost connection counts as failure, as no answer can be relied on then. The count is shared and
// never reset, so an error inside a nested trap also fails the outer one.
bool XConnection::ErrorTrap::failed() {
  if (!g_connectionLost) XSync(connection_.display_, False);
  return g_connectionLost || g_errorCount != before_;
}

}  // namespace orvela::platform::x11
