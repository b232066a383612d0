/*
 * Builds, draws and runs a modal dialog whose whole layout is fixed in the constructor. The
 * constructor measures the text, places the window, sets its properties, draws into the back
 * buffer and only then maps it. Later exposures just present that buffer, so a change of look
 * needs a call to draw(). Keys and clicks end in close(), which destroys the window but leaves the
 * object alive to answer open().
 */
#include "platform/x11/message_box.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "platform/x11/fonts.h"

namespace orvela::platform::x11 {
namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80, kButtonHeight = 26;
constexpr int kMinWidth = 220;

// Starts with one line, so empty text still takes up a row. Carriage returns are dropped: "a\r\nb"
// gives "a" and "b", and a final newline adds an empty line.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (char16_t c : text) {
    if (c == u'\n')
      lines.emplace_back();
    else if (c != u'\r')
      lines.back().push_back(c);
  }
  return lines;
}

bool Inside(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

MessageBoxWindow::MessageBoxWindow(XConnection& x, FontStore& fonts, Window owner,
                                   const Rect& ownerOuter, bool ownerTopmost,
                                   std::u16string_view caption, std::u16string_view text,
                                   bool managed)
    : x_(x),
      fonts_(fonts),
      owner_(owner),
      managed_(managed),
      caption_(caption),
      lines_(SplitLines(text)),
      window_(x.createWindow(x.root(), {0, 0, 1, 1}, kEventMask)),
      buffer_(x.display(), x.screen(), window_) {
  const TextMetrics m = fonts_.metrics(0);
  lineHeight_ = m.height + m.externalLeading;
  margin_ = kMargin;
  captionHeight_ = managed_ ? 0 : lineHeight_ + 8;
  // The caption gets two margins here and two more below, while body lines get only the latter.
  int textWidth = fonts_.extent(0, caption_).cx + 2 * margin_;
  for (const auto& line : lines_) textWidth = std::max(textWidth, fonts_.extent(0, line).cx);
  // Lines are not wrapped, so text wider than the screen is cut off. A text width of 100 gives 132
  // with margins, which is raised to 220.
  const int width =
      std::min(std::max(kMinWidth, textWidth + 2 * margin_), std::max(kMinWidth, x_.screenWidth()));
  textTop_ = captionHeight_ + margin_;
  const int buttonTop = textTop_ + static_cast<int>(lines_.size()) * lineHeight_ + margin_;
  const int height = buttonTop + kButtonHeight + margin_;
  button_ = {(width - kButtonWidth) / 2, buttonTop, (width + kButtonWidth) / 2,
             buttonTop + kButtonHeight};

  const Rect over = owner != None ? ownerOuter : Rect{0, 0, x_.screenWidth(), x_.screenHeight()};
  int left = over.left + (over.width() - width) / 2;
  int top = over.top + (over.height() - height) / 2;
  // The inner max keeps the upper bound from going below 0, which std::clamp does not allow. A box
  // larger than the screen therefore starts at its top or left edge.
  left = std::clamp(left, 0, std::max(0, x_.screenWidth() - width));
  top = std::clamp(top, 0, std::max(0, x_.screenHeight() - height));
  const Rect rect{left, top, left + width, top + height};

  // The properties are set before the window is mapped because a window manager reads them when it
  // takes the window over.
  const std::string utf8 = Utf16ToUtf8Escaped(caption_);
  x_.setUtf8(window_, "_NET_WM_NAME", utf8);
  x_.setUtf8(window_, "WM_NAME", utf8);
  x_.setClassHint(window_, "orvela", "Orvela");
  x_.setAtoms(window_, "WM_PROTOCOLS", {x_.atom("WM_DELETE_WINDOW"), x_.atom("_NET_WM_PING")});
  x_.setAtoms(window_, "_NET_WM_WINDOW_TYPE", {x_.atom("_NET_WM_WINDOW_TYPE_DIALOG")});
  std::vector<Atom> states{x_.atom("_NET_WM_STATE_MODAL")};
  if (ownerTopmost || owner == None) states.push_back(x_.atom("_NET_WM_STATE_ABOVE"));
  x_.setAtoms(window_, "_NET_WM_STATE", states);
  if (owner != None) x_.setWindowProperty(window_, "WM_TRANSIENT_FOR", owner);
  x_.setInputHint(window_);
  x_.setNormalHints(window_, rect, true);
  x_.moveResize(window_, rect);
  buffer_.resize(width, height);
  // Drawn before mapping, so that the first exposure already has contents to present.
  draw();
  x_.map(window_);
  x_.flush();
}

MessageBoxWindow::~MessageBoxWindow() {
  if (window_ != None) x_.destroyWindow(window_);
}

void MessageBoxWindow::draw() {
  buffer_.fill({0, 0, buffer_.width(), buffer_.height()}, kFaceColour);
  if (captionHeight_ > 0) {
    const Rect bar{0, 0, buffer_.width(), captionHeight_};
    buffer_.fill(bar, kShadowColour);
    buffer_.text(fonts_, 0, margin_ / 2, 4, caption_, bar, kLightColour);
  }
  int y = textTop_;
  const Rect all{0, 0, buffer_.width(), buffer_.height()};
  for (const auto& line : lines_) {
    buffer_.text(fonts_, 0, margin_, y, line, all);
    y += lineHeight_;
  }
  buffer_.bevel(button_, pressed_);
  const std::u16string ok = u"OK";
  const Size okSize = fonts_.extent(0, ok);
  buffer_.text(fonts_, 0, button_.left + (button_.width() - okSize.cx) / 2,
               button_.top + (button_.height() - okSize.cy) / 2, ok, button_);
  buffer_.outline(all, kTextColour);
  buffer_.present();
}

void MessageBoxWindow::onMapped() {
  // Without a manager nobody else hands over the focus. This waits for the map because X refuses
  // focus to a window that is not viewable.
  if (!managed_) x_.focus(window_);
}

void MessageBoxWindow::onKey(unsigned vk) {
  if (vk == VK_RETURN || vk == VK_SPACE || vk == VK_ESCAPE) close();
}

void MessageBoxWindow::onButtonPress(int x, int y) {
  pressed_ = Inside(button_, x, y);
  if (pressed_) draw();
}

// Only a press and a release both on the button close the box. Letting go elsewhere redraws the
// button raised.
void MessageBoxWindow::onButtonRelease(int x, int y) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (wasPressed && Inside(button_, x, y)) {
    close();
  } else if (wasPressed) {
    draw();
  }
}

// May be called repeatedly. Clearing window_ keeps the destructor from destroying the same window
// twice.
void MessageBoxWindow::close() {
  if (!open_) return;
  open_ = false;
  x_.destroyWindow(window_);
  window_ = None;
  x_.flush();
}

}  // namespace orvela::platform::x11
