/*
 * Shapes are drawn into a pixmap with core X calls and text with Xft, and present copies the
 * result to the window. A first resize has to create the pixmap before anything is drawn; until
 * then fill, outline, text and present do nothing. Shapes and text take their colours from one
 * small cache, which holds them until a slot is reused or the buffer is destroyed. The shapes
 * share one graphics context, so each sets the foreground before it draws.
 */
#include "platform/x11/back_buffer.h"

#include <algorithm>

#include "platform/x11/fonts.h"

namespace orvela::platform::x11 {

// The context is made from the window but also draws on the pixmap, which X allows only for the
// same root and depth; the window must therefore have the screen's default depth.
BackBuffer::BackBuffer(Display* display, int screen, Window window)
    : display_(display), screen_(screen), window_(window) {
  gc_ = XCreateGC(display_, window_, 0, nullptr);
}

// The Xft drawable is destroyed before the pixmap it draws on, here and in resize.
BackBuffer::~BackBuffer() {
  for (int i = 0; i < colourCount_; ++i)
    XftColorFree(display_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_),
                 &colours_[i]);
  if (draw_) XftDrawDestroy(draw_);
  if (pixmap_) XFreePixmap(display_, pixmap_);
  XFreeGC(display_, gc_);
}

void BackBuffer::resize(int width, int height) {
  // Beyond this a window is larger than any screen shows; the server need not
  // hold gigabytes for it.
  constexpr int kLargest = 8192;
  // The lower bound matters because X rejects a pixmap with a zero side.
  width = std::clamp(width, 1, kLargest);
  height = std::clamp(height, 1, kLargest);
  // An unchanged size keeps both the contents and the drawn_ flag.
  if (pixmap_ && width == width_ && height == height_) return;
  if (draw_) XftDrawDestroy(draw_);
  if (pixmap_) XFreePixmap(display_, pixmap_);
  pixmap_ = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                          static_cast<unsigned>(height),
                          static_cast<unsigned>(DefaultDepth(display_, screen_)));
  draw_ = XftDrawCreate(display_, pixmap_, DefaultVisual(display_, screen_),
                        DefaultColormap(display_, screen_));
  width_ = width;
  height_ = height;
  // A new pixmap has undefined contents, so it is filled at once. fill sets drawn_, which is why
  // the flag is cleared only afterwards.
  fill({0, 0, width, height}, kWindowColour);
  drawn_ = false;
}

unsigned long BackBuffer::pixel(std::uint32_t rgb) { return xftColour(rgb).pixel; }

// The reference points into the cache; a later call that reuses the last slot changes the colour
// behind it.
XftColor& BackBuffer::xftColour(std::uint32_t rgb) {
  for (int i = 0; i < colourCount_; ++i)
    if (colourValues_[i] == rgb) return colours_[i];
  // A handful of colours is all the backend uses; the last slot is reused past that.
  const int slot = std::min(colourCount_, 7);
  // With all 8 slots taken, slot is 7 and its old colour must be released first. With fewer, slot
  // equals the count and holds nothing to release.
  if (slot < colourCount_)
    XftColorFree(display_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_),
                 &colours_[slot]);
  // Multiplying by 0x101 spreads 8 bits over the 16 that Xft expects: 0xFF becomes 0xFFFF and 0xD4
  // becomes 0xD4D4.
  XRenderColor value{static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101),
                     static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101),
                     static_cast<unsigned short>((rgb & 0xFF) * 0x101), 0xFFFF};
  XftColorAllocValue(display_, DefaultVisual(display_, screen_),
                     DefaultColormap(display_, screen_), &value, &colours_[slot]);
  colourValues_[slot] = rgb;
  colourCount_ = std::max(colourCount_, slot + 1);
  return colours_[slot];
}

void BackBuffer::fill(const Rect& r, std::uint32_t rgb) {
  if (!pixmap_ || r.width() <= 0 || r.height() <= 0) return;
  XSetForeground(display_, gc_, pixel(rgb));
  XFillRectangle(display_, pixmap_, gc_, r.left, r.top, static_cast<unsigned>(r.width()),
                 static_cast<unsigned>(r.height()));
  drawn_ = true;
}

void BackBuffer::outline(const Rect& r, std::uint32_t rgb) {
  if (!pixmap_ || r.width() <= 0 || r.height() <= 0) return;
  XSetForeground(display_, gc_, pixel(rgb));
  // XDrawRectangle covers one pixel more than the width and height it is given, so a 10-pixel r
  // passes 9 to stay inside.
  XDrawRectangle(display_, pixmap_, gc_, r.left, r.top, static_cast<unsigned>(r.width() - 1),
                 static_cast<unsigned>(r.height() - 1));
  drawn_ = true;
}

void BackBuffer::bevel(const Rect& r, bool pressed) {
  if (r.width() <= 0 || r.height() <= 0) return;
  fill(r, kFaceColour);
  if (pressed) {
    outline(r, kShadowColour);
    return;
  }
  // The light edges come first, so the shadow edges drawn after them win the corners they share.
  fill({r.left, r.top, r.right, r.top + 1}, kLightColour);
  fill({r.left, r.top, r.left + 1, r.bottom}, kLightColour);
  fill({r.left, r.bottom - 1, r.right, r.bottom}, kShadowColour);
  fill({r.right - 1, r.top, r.right, r.bottom}, kShadowColour);
}

void BackBuffer::triangle(const Rect& r, bool up) {
  // A quarter of the shorter side, at least 1: a 16 by 16 r gives 4, so the base spans cx - 4 to
  // cx + 4 and the tip lies 5 pixels from it.
  const int size = std::max(1, std::min(r.width(), r.height()) / 4);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  XPoint points[3];
  if (up) {
    points[0] = {static_cast<short>(cx - size), static_cast<short>(cy + size / 2)};
    points[1] = {static_cast<short>(cx + size), static_cast<short>(cy + size / 2)};
    points[2] = {static_cast<short>(cx), static_cast<short>(cy - size / 2 - 1)};
  } else {
    points[0] = {static_cast<short>(cx - size), static_cast<short>(cy - size / 2)};
    points[1] = {static_cast<short>(cx + size), static_cast<short>(cy - size / 2)};
    points[2] = {static_cast<short>(cx), static_cast<short>(cy + size / 2 + 1)};
  }
  XSetForeground(display_, gc_, pixel(kTextColour));
  XFillPolygon(display_, pixmap_, gc_, points, 3, Convex, CoordModeOrigin);
}

void BackBuffer::text(FontStore& fonts, FontHandle font, int x, int y, std::u16string_view s,
                      const Rect& clip, std::uint32_t rgb) {
  if (!draw_ || clip.width() <= 0 || clip.height() <= 0 || s.empty()) return;
  XRectangle rect{static_cast<short>(clip.left), static_cast<short>(clip.top),
                  static_cast<unsigned short>(clip.width()),
                  static_cast<unsigned short>(clip.height())};
  // The clip stays with draw_ until it is changed, so it is removed again after the text.
  XftDrawSetClipRectangles(draw_, 0, 0, &rect, 1);
  fonts.draw(draw_, xftColour(rgb), font, x, y, s);
  XftDrawSetClip(draw_, nullptr);
  drawn_ = true;
}

void BackBuffer::present(const Rect& r) {
  if (!pixmap_) return;
  // The same coordinates serve as source and target, since the buffer and the window share their
  // origin.
  Rect area = r.width() > 0 && r.height() > 0 ? r : Rect{0, 0, width_, height_};
  XCopyArea(display_, pixmap_, window_, gc_, area.left, area.top,
            static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), area.left,
            area.top);
}

}  // namespace orvela::platform::x11
