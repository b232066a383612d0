/*
 * Turns terminal input into key presses: a character by its code, a curses name by table,
 * function-key number or modifier digit. It also builds a list of modified keys with the escape
 * sequences that may stand for them. The name lookup and that list share one table of bases and
 * one decoding of the modifier number, so a listed name such as kUP5 gives the same press when
 * looked up.
 */
#include "platform/term/key_names.h"

#include <charconv>

#include "platform/window_system.h"

namespace orvela::platform::term {
namespace {

struct Named {
  std::string_view name;
  unsigned vk;
  unsigned modifiers;
};

// Standard curses key names (see keyname(3X)).
constexpr Named kStandardKeys[] = {
    {"KEY_UP", VK_UP, 0},          {"KEY_DOWN", VK_DOWN, 0},
    {"KEY_LEFT", VK_LEFT, 0},      {"KEY_RIGHT", VK_RIGHT, 0},
    {"KEY_HOME", VK_HOME, 0},      {"KEY_END", VK_END, 0},
    {"KEY_PPAGE", VK_PRIOR, 0},    {"KEY_NPAGE", VK_NEXT, 0},
    {"KEY_IC", VK_INSERT, 0},      {"KEY_DC", VK_DELETE, 0},
    {"KEY_ENTER", VK_RETURN, 0},   {"KEY_BACKSPACE", VK_BACK, 0},
    {"KEY_BTAB", VK_TAB, kModShift},
    // Shifted forms that have names of their own.
    {"KEY_SR", VK_UP, kModShift},  {"KEY_SF", VK_DOWN, kModShift},
    {"KEY_SLEFT", VK_LEFT, kModShift}, {"KEY_SRIGHT", VK_RIGHT, kModShift},
    {"KEY_SHOME", VK_HOME, kModShift}, {"KEY_SEND", VK_END, kModShift},
    {"KEY_SPREVIOUS", VK_PRIOR, kModShift}, {"KEY_SNEXT", VK_NEXT, kModShift},
    {"KEY_SIC", VK_INSERT, kModShift}, {"KEY_SDC", VK_DELETE, kModShift},
    // The keypad in application mode, and the vt220 names some terminals
    // use for Home and End.
    {"KEY_A1", VK_HOME, 0},        {"KEY_A3", VK_PRIOR, 0},
    {"KEY_C1", VK_END, 0},         {"KEY_C3", VK_NEXT, 0},
    {"KEY_FIND", VK_HOME, 0},      {"KEY_SELECT", VK_END, 0},
};

// Bases of the extended names, with the final of xterm's modified sequence
// (CSI 1 ; m X, or CSI n ; m ~ where tilde is set).
struct ExtendedBase {
  std::string_view name;
  unsigned vk;
  char final;
  int tildeNumber;  // 0: CSI 1 ; m final
};
constexpr ExtendedBase kExtendedBases[] = {
    {"kUP", VK_UP, 'A', 0},       {"kDN", VK_DOWN, 'B', 0},     {"kRIT", VK_RIGHT, 'C', 0},
    {"kLFT", VK_LEFT, 'D', 0},    {"kEND", VK_END, 'F', 0},     {"kHOM", VK_HOME, 'H', 0},
    {"kIC", VK_INSERT, '~', 2},   {"kDC", VK_DELETE, '~', 3},   {"kPRV", VK_PRIOR, '~', 5},
    {"kNXT", VK_NEXT, '~', 6},
};

// xterm's modifier number m stands for the bits of m - 1: 1 Shift, 2 Alt, 4 Ctrl.
unsigned ModifiersOfNumber(int m) {
  // For m = 6 the bits are 5, so Shift and Ctrl; for m = 8 they are 7, so all three.
  unsigned bits = static_cast<unsigned>(m - 1), mods = 0;
  if (bits & 1) mods |= kModShift;
  if (bits & 2) mods |= kModAlt;
  if (bits & 4) mods |= kModCtrl;
  return mods;
}

// rxvt's own forms of the Ctrl and Shift keys.
std::vector<std::string> RxvtSequences(std::string_view base, int m) {
  struct Form {
    std::string_view base;
    int m;
    const char* sequence;
  };
  static constexpr Form kForms[] = {
      {"kUP", 5, "\x1bOa"},   {"kDN", 5, "\x1bOb"},   {"kRIT", 5, "\x1bOc"},  {"kLFT", 5, "\x1bOd"},
      {"kPRV", 5, "\x1b[5^"}, {"kNXT", 5, "\x1b[6^"}, {"kUP", 2, "\x1b[a"},   {"kDN", 2, "\x1b[b"},
      {"kRIT", 2, "\x1b[c"},  {"kLFT", 2, "\x1b[d"},  {"kPRV", 2, "\x1b[5$"}, {"kNXT", 2, "\x1b[6$"},
  };
  std::vector<std::string> out;
  // The forms cover only the numbers 2 and 5, and not Home, End, Insert or Delete; for the rest
  // the result is empty.
  for (const Form& f : kForms)
    if (f.base == base && f.m == m) out.emplace_back(f.sequence);
  return out;
}

// Crosses the ten bases with the seven modifier numbers, giving 70 entries, each with at least its
// xterm sequence.
std::vector<ExtendedKey> BuildExtendedKeys() {
  std::vector<ExtendedKey> keys;
  for (const ExtendedBase& b : kExtendedBases) {
    for (int m = 2; m <= 8; ++m) {
      ExtendedKey key;
      key.name = std::string(b.name) + std::to_string(m);
      key.press = {b.vk, ModifiersOfNumber(m)};
      // Ctrl is number 5: Up becomes ESC [1;5A, and Page Down, with tilde number 6, becomes ESC
      // [6;5~.
      std::string csi = "\x1b[" + std::to_string(b.tildeNumber ? b.tildeNumber : 1) + ";" +
                        std::to_string(m) + b.final;
      key.usualSequences.push_back(csi);
      for (std::string& s : RxvtSequences(b.name, m)) key.usualSequences.push_back(std::move(s));
      keys.push_back(std::move(key));
    }
  }
  return keys;
}

}  // namespace

std::optional<KeyPress> KeyForCharacter(char32_t c) {
  if (c >= U'a' && c <= U'z') return KeyPress{static_cast<unsigned>(c - U'a' + 'A'), 0};
  if (c >= U'A' && c <= U'Z') return KeyPress{static_cast<unsigned>(c), kModShift};
  if (c >= U'0' && c <= U'9') return KeyPress{static_cast<unsigned>(c), 0};
  // These cases must come before the control range below: 0x08, 0x09, 0x0A and 0x0D lie inside it
  // and would otherwise come out as Ctrl with H, I, J and M.
  switch (c) {
    case U' ': return KeyPress{VK_SPACE, 0};
    case U'\r':
    case U'\n': return KeyPress{VK_RETURN, 0};
    case U'\t': return KeyPress{VK_TAB, 0};
    case 0x1B: return KeyPress{VK_ESCAPE, 0};
    case 0x08:
    case 0x7F: return KeyPress{VK_BACK, 0};
    case 0x00: return KeyPress{VK_SPACE, kModCtrl};
    default: break;
  }
  // 0x03 gives 'A' + 3 - 1, which is 'C' with Ctrl.
  if (c >= 0x01 && c <= 0x1A) return KeyPress{static_cast<unsigned>('A' + c - 1), kModCtrl};
  return std::nullopt;
}

std::optional<KeyPress> KeyForName(std::string_view name) {
  for (const Named& k : kStandardKeys)
    if (k.name == name) return KeyPress{k.vk, k.modifiers};
  // KEY_F(n)
  if (name.starts_with("KEY_F(") && name.ends_with(")")) {
    // Six characters stand before the digits and one after: "KEY_F(12)" has nine, so two are left.
    std::string_view digits = name.substr(6, name.size() - 7);
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The parse must use up every digit position, so "KEY_F(5x)" is refused, as is the empty
    // "KEY_F()", where from_chars reports an error.
    if (ec == std::errc() && end == digits.data() + digits.size() && n >= 1 && n <= 24)
      return KeyPress{VK_F1 + static_cast<unsigned>(n - 1), 0};
    return std::nullopt;
  }
  for (const ExtendedBase& b : kExtendedBases) {
    if (!name.starts_with(b.name)) continue;
    std::string_view suffix = name.substr(b.name.size());
    // kUP, kDN and the others without a number are the Shift forms.
    if (suffix.empty()) return KeyPress{b.vk, kModShift};
    // One digit from 2 to 8 is accepted; with any other suffix the loop runs on and the name ends
    // as unknown.
    if (suffix.size() == 1 && suffix[0] >= '2' && suffix[0] <= '8')
      return KeyPress{b.vk, ModifiersOfNumber(suffix[0] - '0')};
  }
  return std::nullopt;
}

const std::vector<ExtendedKey>& ExtendedKeys() {
  // Built on the first call and kept, so the returned reference stays good for later callers.
  static const std::vector<ExtendedKey> keys = BuildExtendedKeys();
  return keys;
}

}  // namespace orvela::platform::term
