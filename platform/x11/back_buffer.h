// An off-screen copy of a window's contents: everything is drawn here first
// and copied to the window in one step, so the window never flickers and an
// exposed window is restored without asking the program to paint again.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string_view>

#include "platform/window_system.h"

namespace orvela::platform::x11 {

class FontStore;

// 0xRRGGBB colours of the drawing.
inline constexpr std::uint32_t kWindowColour = 0xFFFFFF;  // the system window colour
inline constexpr std::uint32_t kTextColour = 0x000000;
inline constexpr std::uint32_t kFaceColour = 0xD4D0C8;    // buttons, thumb
inline constexpr std::uint32_t kShadowColour = 0x808080;
inline constexpr std::uint32_t kLightColour = 0xFFFFFF;
inline constexpr std::uint32_t kTroughColour = 0xECE9E4;

class BackBuffer {
 public:
  BackBuffer(Display* display, int screen, Window window);
  ~BackBuffer();
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // Makes the buffer this size; a changed size starts out in the window colour.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  bool drawn() const { return drawn_; }  // something was drawn since the last resize

  void fill(const Rect& r, std::uint32_t rgb);
  void outline(const Rect& r, std::uint32_t rgb);  // a 1-pixel frame inside r
  void bevel(const Rect& r, bool pressed);         // a raised (or pressed) button face
  void triangle(const Rect& r, bool up);           // an arrow glyph centred in r
  // Text with its top-left corner at (x, y), drawn only inside clip.
  void text(FontStore& fonts, FontHandle font, int x, int y, std::u16string_view s,
            const Rect& clip, std::uint32_t rgb = kTextColour);
  // Copies the part r of the buffer to the window (all of it when r is empty).
  void present(const Rect& r = {});

 private:
  unsigned long pixel(std::uint32_t rgb);
  XftColor& xftColour(std::uint32_t rgb);

  Display* display_;
  int screen_;
  Window window_;
  Pixmap pixmap_ = None;
  GC gc_ = nullptr;
  XftDraw* draw_ = nullptr;
  int width_ = 0, height_ = 0;
  bool drawn_ = false;
  XftColor colours_[8] = {};
  std::uint32_t colourValues_[8] = {};
  int colourCount_ = 0;
};

}  // namespace orvela::platform::x11
