/*
 * Checks the translation of terminal input into key codes with modifiers, either from a single
 * character or from a key name. Both lookups give an empty optional for input they do not know.
 * The extended-key table ties names to escape sequences, so its entries are compared with the name
 * lookup and its sequences with one another.
 */
#include "platform/term/key_names.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/window_system.h"

namespace orvela::platform::term {
namespace {

struct CharCase {
  char32_t c;
  unsigned vk, mods;
};

TEST(KeyForCharacter, LettersDigitsAndControls) {
  // Letters give the capital's code, with Shift added for a capital. Control characters map by
  // adding 0x40: 0x01 becomes 0x41, 'A', with Ctrl. Tab, line feed and carriage return would be
  // Ctrl+I, J and M by that sum, but give 0x09 and 0x0D without Ctrl.
  const CharCase cases[] = {
      {U'a', 'A', 0},          {U'z', 'Z', 0},          {U'Q', 'Q', kModShift},
      {U'0', '0', 0},          {U'9', '9', 0},          {U' ', 0x20, 0},
      {U'\r', 0x0D, 0},        {U'\n', 0x0D, 0},        {U'\t', 0x09, 0},
      {0x1B, 0x1B, 0},         {0x7F, 0x08, 0},         {0x01, 'A', kModCtrl},
      {0x1A, 'Z', kModCtrl},   {0x0C, 'L', kModCtrl},   {0x00, 0x20, kModCtrl},
  };
  for (const CharCase& c : cases) {
    auto press = KeyForCharacter(c.c);
    ASSERT_TRUE(press.has_value()) << static_cast<unsigned>(c.c);
    EXPECT_EQ(*press, (KeyPress{c.vk, c.mods})) << static_cast<unsigned>(c.c);
  }
  for (char32_t none : {U'.', U'-', U'\u00E9', U'\u6F22', char32_t{0x1C}, char32_t{0x9B}})
    EXPECT_FALSE(KeyForCharacter(none).has_value()) << static_cast<unsigned>(none);
}

struct NameCase {
  const char* name;
  unsigned vk, mods;
};

TEST(KeyForName, StandardAndExtendedNames) {
  // The digit ending a k name is one more than a sum of Shift 1, Alt 2 and Ctrl 4: kDN7 leaves 6,
  // Ctrl with Alt. No digit, as in kUP, means Shift.
  const NameCase cases[] = {
      {"KEY_UP", 0x26, 0},
      {"KEY_DOWN", 0x28, 0},
      {"KEY_LEFT", 0x25, 0},
      {"KEY_RIGHT", 0x27, 0},
      {"KEY_PPAGE", 0x21, 0},
      {"KEY_NPAGE", 0x22, 0},
      {"KEY_HOME", 0x24, 0},
      {"KEY_END", 0x23, 0},
      {"KEY_ENTER", 0x0D, 0},
      {"KEY_BTAB", 0x09, kModShift},
      {"KEY_SNEXT", 0x22, kModShift},
      {"KEY_SLEFT", 0x25, kModShift},
      {"KEY_SR", 0x26, kModShift},
      {"KEY_F(1)", 0x70, 0},
      {"KEY_F(12)", 0x7B, 0},
      {"kNXT5", 0x22, kModCtrl},
      {"kPRV5", 0x21, kModCtrl},
      {"kLFT5", 0x25, kModCtrl},
      {"kRIT5", 0x27, kModCtrl},
      {"kNXT3", 0x22, kModAlt},
      {"kNXT2", 0x22, kModShift},
      {"kUP6", 0x26, kModCtrl | kModShift},
      {"kDN7", 0x28, kModCtrl | kModAlt},
      {"kEND8", 0x23, kModCtrl | kModAlt | kModShift},
      {"kHOM4", 0x24, kModShift | kModAlt},
      {"kUP", 0x26, kModShift},
      {"kDC5", 0x2E, kModCtrl},
  };
  for (const NameCase& c : cases) {
    auto press = KeyForName(c.name);
    ASSERT_TRUE(press.has_value()) << c.name;
    EXPECT_EQ(*press, (KeyPress{c.vk, c.mods})) << c.name;
  }
  // The digit must be a single one from 2 to 8, so 1, 9 and 55 are refused.
  for (const char* none : {"KEY_MOUSE", "KEY_RESIZE", "kNXT9", "kNXT1", "kNXT55", "KEY_F(0)",
                           "KEY_F(x)", "kfoo", ""})
    EXPECT_FALSE(KeyForName(none).has_value()) << none;
}

TEST(ExtendedKeys, CtrlFormsHaveTheXtermSequences) {
  struct Expect {
    const char* name;
    const char* sequence;
  };
  const Expect expects[] = {
      {"kNXT5", "\x1b[6;5~"}, {"kPRV5", "\x1b[5;5~"}, {"kLFT5", "\x1b[1;5D"},
      {"kRIT5", "\x1b[1;5C"}, {"kUP3", "\x1b[1;3A"},  {"kHOM2", "\x1b[1;2H"},
      {"kEND5", "\x1b[1;5F"}, {"kNXT2", "\x1b[6;2~"},
  };
  for (const Expect& e : expects) {
    bool found = false;
    // The scan goes on after a match, so a name listed twice has both entries checked; found
    // catches a name that is absent, which would otherwise pass.
    for (const ExtendedKey& k : ExtendedKeys()) {
      if (k.name != e.name) continue;
      found = true;
      ASSERT_FALSE(k.usualSequences.empty()) << e.name;
      EXPECT_EQ(k.usualSequences.front(), e.sequence) << e.name;
      // The table agrees with the name lookup.
      EXPECT_EQ(KeyForName(k.name), k.press) << e.name;
    }
    EXPECT_TRUE(found) << e.name;
  }
}

TEST(ExtendedKeys, NoSequenceMeansTwoKeys) {
  // A sequence shared by two entries could not tell which key was pressed; insert reports a repeat
  // through second.
  std::set<std::string> seen;
  for (const ExtendedKey& k : ExtendedKeys())
    for (const std::string& s : k.usualSequences) EXPECT_TRUE(seen.insert(s).second) << k.name;
  // rxvt's Ctrl+PageDown is among them.
  EXPECT_EQ(seen.count("\x1b[6^"), 1u);
}

}  // namespace
}  // namespace orvela::platform::term
