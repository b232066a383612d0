/*
 * Decodes UTF-16 one code point at a time; the reserve suffices because a surrogate pair shrinks
 * to one element.
 */
#include "platform/x11/code_points.h"

#include "platform/utf8.h"

namespace orvela::platform::x11 {

std::u32string CodePointsFromUtf16(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = NextCodePoint(text, i);
    out.push_back(IsSurrogate(cp) ? 0xFFFD : cp);
  }
  return out;
}

}  // namespace orvela::platform::x11
