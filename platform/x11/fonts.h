// The backend's fonts: opened through fontconfig and Xft, measured, and drawn
// with a fallback face for every character the chosen face lacks.
#pragma once
#include <X11/Xft/Xft.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"
#include "platform/x11/font_request.h"

namespace orvela::platform::x11 {

// The one routine that opens a face: the best fontconfig match for the
// request, or, when needed is not 0, for the request with that character.
XftFont* OpenMatchedFont(Display* display, int screen, const FontRequest& request,
                         char32_t needed = 0);

class FontStore {
 public:
  FontStore(Display* display, int screen);
  ~FontStore();
  FontStore(const FontStore&) = delete;
  FontStore& operator=(const FontStore&) = delete;

  FontHandle create(const FontSpec& wanted);  // 0 when no face can be opened
  void destroy(FontHandle font);
  TextMetrics metrics(FontHandle font);
  Size extent(FontHandle font, std::u16string_view text);
  // Draws text with its top-left corner at (x, y) of the drawable.
  void draw(XftDraw* draw, const XftColor& color, FontHandle font, int x, int y,
            std::u16string_view text);
  // The family name of the face a handle stands for (for diagnostics and tests).
  std::string matchedFamily(FontHandle font);

 private:
  struct Face {
    FontRequest request;
    XftFont* primary = nullptr;
    std::vector<XftFont*> fallbacks;         // opened for characters the primary lacks
    std::map<char32_t, XftFont*> chosen;      // which face draws such a character
  };
  Face* face(FontHandle font);  // handle 0: the default face
  XftFont* fontFor(Face& face, char32_t c);
  int advance(XftFont* font, const std::u32string& text, std::size_t from, std::size_t to);
  void close(Face& face);

  Display* display_;
  int screen_;
  std::map<FontHandle, std::unique_ptr<Face>> faces_;
  FontHandle next_ = 1;
};

}  // namespace orvela::platform::x11
