// What terminal input means as key presses: characters from get_wch, curses
// key names (keyname() of a function key, or a terminfo capability name such
// as kNXT5), and the escape sequences that terminals usually send for the
// modified cursor and paging keys where the terminal description lacks them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"

namespace orvela::platform::term {

struct KeyPress {
  unsigned vk = 0;
  unsigned modifiers = 0;  // kMod* bits
  bool operator==(const KeyPress&) const = default;
};

// A character that get_wch returned as text: letters (upper case with Shift),
// digits, Enter, Tab, Space, Escape, Backspace and the control characters
// as Ctrl with their letter. Nothing for other characters.
std::optional<KeyPress> KeyForCharacter(char32_t c);

// A function key by its curses name: "KEY_NPAGE", "KEY_SLEFT", "KEY_F(5)",
// or an extended capability name such as "kNXT5" (the digit is xterm's
// modifier number: 2 Shift, 3 Alt, 5 Ctrl, and their sums plus one).
std::optional<KeyPress> KeyForName(std::string_view name);

// A modified key that terminal descriptions give only as an extended
// capability, with the sequences terminals usually send for it.
struct ExtendedKey {
  std::string name;  // e.g. "kNXT5"
  KeyPress press;
  std::vector<std::string> usualSequences;
};

// Every modifier form (2 to 8) of Up, Down, Left, Right, Home, End, PageUp,
// PageDown, Insert and Delete.
const std::vector<ExtendedKey>& ExtendedKeys();

}  // namespace orvela::platform::term
