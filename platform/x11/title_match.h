// Whether a top-level window of another client carries a given title. The
// EWMH name (_NET_WM_NAME, UTF-8) wins when the window has one; otherwise the
// ICCCM name (WM_NAME) counts, which is Latin-1 text unless its type says
// UTF-8. Pure: the properties are read elsewhere.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvela::platform::x11 {

struct WindowNames {
  std::optional<std::string> netWmName;  // UTF-8 bytes
  std::optional<std::string> wmName;     // bytes as stored
  bool wmNameIsUtf8 = false;             // WM_NAME of type UTF8_STRING
};

// The window's title as UTF-8, or nothing when it has no name at all.
std::optional<std::string> EffectiveTitle(const WindowNames& names);
// Exact comparison, letter case included, of the title with wanted (UTF-8).
bool TitleMatches(const WindowNames& names, std::string_view wanted);

// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);

}  // namespace orvela::platform::x11
