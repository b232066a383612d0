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
};

struct Prefix {
  std::string_view text;
  unsigned modifier;
};

constexpr Prefix kPrefixes[] = {{"Ctrl+", kModCtrl}, {"Shift+", kModShift}, {"Alt+", kModAlt}};

}  // namespace

std::optional<KeyPress> ParseKeyName(std::string_view name) {
  KeyPress key;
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
  for (const NamedKey& named : kNamedKeys) {
    if (name == named.name) {
      key.vk = named.vk;
      return key;
    }
  }
  return std::nullopt;
}

}  // namespace orvela::platform
