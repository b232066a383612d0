// The X event handlers of the backend and the table that picks them by event
// type. Each handler finds the frame or message box the event is about and
// calls the framework's client; events of other windows are dropped.
#include <iterator>
#include <utility>

#include "platform/x11/key_table.h"
#include "platform/x11/monotonic_clock.h"
#include "platform/x11/x11_backend.h"

namespace orvela::platform::x11 {
namespace {

// X reports a wheel notch as a press of button 4 or 5.
constexpr unsigned kButtonLeft = Button1, kWheelUp = Button4, kWheelDown = Button5;
constexpr int kWheelLines = 3;  // lines per notch, as desktops scroll

using Handler = void (X11WindowSystem::*)(XEvent&);

}  // namespace

// The filter sees each event first, and one that it takes reaches no handler. Event types without
// a table entry are ignored.
void X11WindowSystem::dispatch(XEvent& event) {
  if (x_->filterEvent(event)) return;
  static const std::pair<int, Handler> kTable[] = {
      {KeyPress, &X11WindowSystem::onKeyPress},
      {ButtonPress, &X11WindowSystem::onButtonPress},
      {ButtonRelease, &X11WindowSystem::onButtonRelease},
      {MotionNotify, &X11WindowSystem::onMotion},
      {Expose, &X11WindowSystem::onExpose},
      {ConfigureNotify, &X11WindowSystem::onConfigure},
      {MapNotify, &X11WindowSystem::onMap},
      {UnmapNotify, &X11WindowSystem::onUnmap},
      {DestroyNotify, &X11WindowSystem::onDestroy},
      {PropertyNotify, &X11WindowSystem::onProperty},
      {ClientMessage, &X11WindowSystem::onClientMessage},
      {MappingNotify, &X11WindowSystem::onKeyboardMapping},
  };
  for (const auto& [type, handler] : kTable) {
    if (type == event.type) {
      (this->*handler)(event);
      return;
    }
  }
}

void X11WindowSystem::onKeyPress(XEvent& event) {
  // An open box is looked up first, because it takes keys even when they arrive at another window.
  MessageBoxWindow* box = activeBox();
  FrameWindow* frame = frameOf(event.xkey.window);
  if (!box && !frame && !boxOf(event.xkey.window)) return;
  unsigned vk = VirtualKeyFromKeysym(x_->keysym(event.xkey));
  // A second lookup is tried when the first keysym has no virtual key. If both fail, vk stays 0
  // and the press can only deliver characters.
  if (vk == 0) vk = VirtualKeyFromKeysym(x_->keysym(event.xkey, 0));
  if (box) {
    // A modal box takes every key while it is open.
    if (vk != 0) box->onKey(vk);
    return;
  }
  if (!client_ || !frame) return;
  // Copied because the client may destroy the frame while it handles the key; the loop below looks
  // the window up again before each character for the same reason.
  const NativeHandle handle = frame->xid();
  // This has to come before onChar, whose last argument tells the client that the character
  // belongs to the key just reported.
  if (vk != 0) client_->onKey(handle, vk, ModifiersFromKeyState(event.xkey.state));
  // Control characters (Enter, Backspace, Escape, Ctrl with a letter) are
  // keys only.
  for (char32_t c : x_->typedText(event.xkey))
    if (c >= 0x20 && c != 0x7F && client_ && frameOf(event.xkey.window))
      client_->onChar(handle, c, vk != 0);
}

void X11WindowSystem::onButtonPress(XEvent& event) {
  const XButtonEvent& b = event.xbutton;
  if (MessageBoxWindow* box = boxOf(b.window)) {
    if (b.button == kButtonLeft) box->onButtonPress(b.x, b.y);
    return;
  }
  FrameWindow* frame = frameOf(b.window);
  // Clicks and wheel turns on a frame are dropped while a message box is open.
  if (!frame || activeBox()) return;
  if (b.button == kWheelUp || b.button == kWheelDown) {
    const int code = b.button == kWheelUp ? kSbLineUp : kSbLineDown;
    deliver(frame->xid(), ScrollBarTracker::Notifications(kWheelLines, {code, 0}));
  } else if (b.button == kButtonLeft) {
    deliver(frame->xid(), frame->buttonPress(b.x, b.y, MonotonicMs()));
  }
}

void X11WindowSystem::onButtonRelease(XEvent& event) {
  const XButtonEvent& b = event.xbutton;
  if (b.button != kButtonLeft) return;
  if (MessageBoxWindow* box = boxOf(b.window)) {
    box->onButtonRelease(b.x, b.y);
    return;
  }
  // Unlike a press, a release reaches the frame even while a box is open, so a press made before
  // the box appeared can still end.
  if (FrameWindow* frame = frameOf(b.window))
    deliver(frame->xid(), frame->buttonRelease(b.x, b.y));
}

void X11WindowSystem::onMotion(XEvent& event) {
  FrameWindow* frame = frameOf(event.xmotion.window);
  if (!frame) return;
  // Only the latest position matters.
  x_->skipToLatest(event);
  // The coordinates are read only now, after skipToLatest has had the chance to update the event.
  deliver(frame->xid(), frame->pointerMotion(event.xmotion.x, event.xmotion.y));
}

void X11WindowSystem::onExpose(XEvent& event) {
  if (MessageBoxWindow* box = boxOf(event.xexpose.window)) {
    // count tells how many Expose events of the same group still follow, so a box or frame with
    // several uncovered parts is handled once, at the last.
    if (event.xexpose.count == 0) box->onExpose();
    return;
  }
  FrameWindow* frame = frameOf(event.xexpose.window);
  if (!frame || event.xexpose.count != 0) return;
  // A painted frame is restored without the client; otherwise its handle is noted in exposed_.
  if (frame->painted())
    frame->present();
  else
    exposed_.insert(frame->xid());
}

void X11WindowSystem::onConfigure(XEvent& event) {
  FrameWindow* frame = frameOf(event.xconfigure.window);
  if (!frame) return;
  // Only a resize that the frame reports as needing new contents marks it exposed. The handle goes
  // into configured_ in either case, since a move alone also changes the outer rectangle.
  if (frame->onResized(event.xconfigure.width, event.xconfigure.height))
    exposed_.insert(frame->xid());
  configured_.insert(frame->xid());
}

void X11WindowSystem::onMap(XEvent& event) {
  if (MessageBoxWindow* box = boxOf(event.xmap.window)) {
    box->onMapped();
  } else if (FrameWindow* frame = frameOf(event.xmap.window)) {
    frame->onMapped();
    // The outer rectangle may be different once the window is mapped, so it counts as configured
    // too.
    configured_.insert(frame->xid());
  }
}

void X11WindowSystem::onUnmap(XEvent& event) {
  if (FrameWindow* frame = frameOf(event.xunmap.window)) frame->onUnmapped();
}

// Another client destroyed a frame: it is forgotten at once (no request may
// name it any more), and the program is asked to close, as the manager's
// close button would.
void X11WindowSystem::onDestroy(XEvent& event) {
  auto it = frames_.find(event.xdestroywindow.window);
  // X can also report a destroyed window to its parent; only the report delivered to the window
  // itself counts.
  if (it == frames_.end() || event.xdestroywindow.event != event.xdestroywindow.window) return;
  // Copied first, since erasing the entry invalidates the iterator.
  const NativeHandle handle = it->first;
  it->second->onDestroyed();
  frames_.erase(it);
  configured_.erase(handle);
  exposed_.erase(handle);
  // Called last, when the frame is gone from all three containers, so a client that calls back
  // from here finds no trace of it.
  if (client_) client_->onCloseRequest(handle);
}

void X11WindowSystem::onProperty(XEvent& event) {
  FrameWindow* frame = frameOf(event.xproperty.window);
  // New decoration sizes change the outer rectangle even if the client area keeps its size.
  if (frame && event.xproperty.atom == x_->atom("_NET_FRAME_EXTENTS")) {
    frame->onExtentsChanged();
    configured_.insert(frame->xid());
  }
}

void X11WindowSystem::onClientMessage(XEvent& event) {
  const XClientMessageEvent& m = event.xclient;
  // data.l holds the message only when the format is 32.
  if (m.message_type != x_->atom("WM_PROTOCOLS") || m.format != 32) return;
  const Atom protocol = static_cast<Atom>(m.data.l[0]);
  if (protocol == x_->atom("_NET_WM_PING")) {
    // The window manager pings to learn whether the program still responds, so the reply does not
    // depend on an open box or a known frame.
    x_->replyToPing(m);
  } else if (protocol == x_->atom("WM_DELETE_WINDOW")) {
    // A box closes itself, while a frame's request goes to the client and is ignored as long as a
    // box is open.
    if (MessageBoxWindow* box = boxOf(m.window)) {
      box->close();
    } else if (FrameWindow* frame = frameOf(m.window); frame && !activeBox() && client_) {
      client_->onCloseRequest(frame->xid());
    }
  }
}

void X11WindowSystem::onKeyboardMapping(XEvent& event) {
  // The server announces a changed keyboard or modifier mapping this way, and later key lookups
  // depend on it.
  x_->refreshKeyboardMapping(event.xmapping);
}

}  // namespace orvela::platform::x11
