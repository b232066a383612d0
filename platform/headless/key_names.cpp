/*
 * Turns a written key name into a virtual-key code with modifier bits, and such a press into the
 * character it types. ParseKeyName strips the prefixes, then tries single characters, function
 * keys and the name table in that order. Both functions rely on the virtual-key codes of letters
 * and digits being their ASCII codes.
 */
#include "platform/headless/key_names.h"

#include "platform/window_system.h"

namespace orvela::platform {

namespace {

struct NamedKey {
  std::string_view name;
  unsigned vk;
};

constexpr NamedKey kNamedKeys[] = {
    {"Up", VK_UP},         {"Down", VK_DOWN},    {"Left", VK_LEFT},  {"Right", VK_RIGHT},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Home", VK_HOME},  {"End", VK_END},
    {"Escape", VK_ESCAPE}, {"Enter", VK_RETURN},  {"Tab", VK_TAB},    {"Space", VK_SPACE},
    {"Backspace", VK_BACK}, {"Delete", VK_DELETE},
};

constexpr int kFunctionKeys = 12;

struct Prefix {
  std::string_view text;
  unsigned modifier;
};

constexpr Prefix kPrefixes[] = {{"Ctrl+", kModCtrl}, {"Shift+", kModShift}, {"Alt+", kModAlt}};

}  // namespace

std::optional<KeyPress> ParseKeyName(std::string_view name) {
  KeyPress key;
  // Repeats until a pass strips nothing, since prefixes may come in another order than the
  // table's: Shift+Ctrl+A loses Shift+ in the first pass and Ctrl+ in the second.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const Prefix& prefix : kPrefixes) {
      if (name.starts_with(prefix.text)) {
        key.modifiers |= prefix.modifier;
        name.remove_prefix(prefix.text.size());
        stripped = true;
      }
    }
  }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    key.vk = static_cast<unsigned char>(name[0]);
    return key;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    // A bad character sets n to 100, which then sticks, as does any value above 12 once more
    // digits follow; this also keeps n from overflowing. F123 ends at 123 and is refused below.
    for (char c : name.substr(1)) n = (c >= '0' && c <= '9' && n <= kFunctionKeys) ? n * 10 + (c - '0') : 100;
    // The test of name[1] refuses leading zeros such as F01.
    if (n >= 1 && n <= kFunctionKeys && name[1] != '0') {
      key.vk = VK_F1 + static_cast<unsigned>(n - 1);
      return key;
    }
  }
  for (const NamedKey& named : kNamedKeys) {
    if (name == named.name) {
      key.vk = named.vk;
      return key;
    }
  }
  return std::nullopt;
}

char32_t CharacterTypedBy(const KeyPress& key) {
  if (key.modifiers & (kModCtrl | kModAlt)) return 0;
  if (key.vk >= 'A' && key.vk <= 'Z')
    return static_cast<char32_t>((key.modifiers & kModShift) ? key.vk : key.vk - 'A' + 'a');
  // Letters have returned by now, so this makes Shift with a digit or with the space bar type
  // nothing.
  if (key.modifiers & kModShift) return 0;
  if (key.vk >= '0' && key.vk <= '9') return static_cast<char32_t>(key.vk);
  return key.vk == VK_SPACE ? U' ' : 0;
}

}  // namespace orvela::platform
