// Key names of the headless scripting mode: "PageDown", "Ctrl+Shift+A", "7".
#pragma once
#include <optional>
#include <string_view>

namespace orvela::platform {

struct KeyPress {
  unsigned vk = 0;         // virtual-key code
  unsigned modifiers = 0;  // kModShift | kModCtrl | kModAlt
  bool operator==(const KeyPress&) const = default;
};

// Any of the prefixes "Ctrl+", "Shift+", "Alt+" (in any order; one given twice
// counts once) before one of Up Down Left Right PageUp PageDown Home End Escape
// Enter Tab Space Backspace Delete, F1 to F12, an upper-case letter A to Z or
// a digit 0 to 9. Names are case-sensitive. Returns nothing for any other text.
std::optional<KeyPress> ParseKeyName(std::string_view name);

// The character a press types on a plain keyboard: a letter (capital with
// Shift), a digit or a space; 0 for every other key, and with Ctrl or Alt.
char32_t CharacterTypedBy(const KeyPress& key);

}  // namespace orvela::platform
