/*
 * Picks one title from a window's two names, brings it to UTF-8 and compares it byte for byte.
 */
#include "platform/x11/title_match.h"

namespace orvela::platform::x11 {

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Two bytes hold any value from 0x80 up: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::optional<std::string> EffectiveTitle(const WindowNames& names) {
  if (names.netWmName) return names.netWmName;
  if (names.wmName) return names.wmNameIsUtf8 ? *names.wmName : Latin1ToUtf8(*names.wmName);
  return std::nullopt;
}

bool TitleMatches(const WindowNames& names, std::string_view wanted) {
  auto title = EffectiveTitle(names);
  // A window without a name matches nothing, not even an empty wanted title.
  return title && *title == wanted;
}

}  // namespace orvela::platform::x11
