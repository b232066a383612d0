// Where frames go on a terminal screen: every rectangle is in character
// cells, the screen's top left cell is (0, 0).
#pragma once
#include <cstdint>

#include "platform/window_system.h"

namespace orvela::platform::term {

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The cells the decorations take: a title bar on the top line and a line box
// on the other sides for the title-bar style, a line box all round for the
// thin border, nothing otherwise.
Insets FrameInsets(std::uint32_t style);
bool HasTitleBar(std::uint32_t style);

// The frame's rectangle at the asked position and size, shrunk to the screen
// and then moved onto it. A negative width or height counts as 0.
Rect PlaceFrame(const Rect& wanted, int screenColumns, int screenRows);

// The client area of a frame with this outer rectangle, in screen cells.
Rect ClientRect(const Rect& outer, std::uint32_t style);

}  // namespace orvela::platform::term
