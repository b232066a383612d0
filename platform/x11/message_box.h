// The program's message box: a small dialog of its own with the caption, the
// text and an OK button. Enter, Space, Escape, the window manager's close
// button or a click on OK close it. It is transient for the frame that owns
// it and centred over that frame, or over the screen when there is none.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"
#include "platform/x11/back_buffer.h"
#include "platform/x11/x_connection.h"

namespace orvela::platform::x11 {

class FontStore;

class MessageBoxWindow {
 public:
  static constexpr long kEventMask =
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;

  // owner: the frame's window and outer rectangle, or None.
  MessageBoxWindow(XConnection& x, FontStore& fonts, Window owner, const Rect& ownerOuter,
                   bool ownerTopmost, std::u16string_view caption, std::u16string_view text,
                   bool managed);
  ~MessageBoxWindow();
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  Window xid() const { return window_; }
  Window owner() const { return owner_; }
  bool open() const { return open_; }

  void onExpose() { buffer_.present(); }
  void onMapped();
  void onKey(unsigned vk);
  void onButtonPress(int x, int y);
  void onButtonRelease(int x, int y);
  void close();

 private:
  void draw();

  XConnection& x_;
  FontStore& fonts_;
  const Window owner_;
  const bool managed_;
  std::u16string caption_;
  std::vector<std::u16string> lines_;
  Window window_ = None;
  BackBuffer buffer_;
  Rect button_;
  int captionHeight_ = 0;  // drawn by the box itself when no manager gives it a title bar
  int textTop_ = 0, lineHeight_ = 0, margin_ = 0;
  bool pressed_ = false;
  bool open_ = true;
};

}  // namespace orvela::platform::x11
