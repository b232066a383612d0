// The shape of a message box on a terminal screen: a line box centred on the
// screen, the caption in its top line, the text wrapped inside, and an OK
// button under it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform::term {

inline constexpr std::u16string_view kOkButton = u"[ OK ]";

struct MessageBoxLayout {
  Rect box;                         // outer rectangle, screen cells
  std::u16string caption;           // cut to fit the top line
  int captionLeft = 0;              // screen column of the caption
  std::vector<std::u16string> lines;  // the text, wrapped; as many as fit
  int textLeft = 0, textTop = 0;    // screen cell of the first line
  int okLeft = 0, okTop = 0;        // screen cell of the button
};

// Lines of text wrapped to at most `width` columns: at line breaks, then
// between words, and inside a word only when it is wider than a line.
std::vector<std::u16string> WrapText(std::u16string_view text, int width);

MessageBoxLayout LayoutMessageBox(std::u16string_view caption, std::u16string_view text,
                                  int screenColumns, int screenRows);

}  // namespace orvela::platform::term
