/*
 * Checks the two steps from a key's name to what it does: ParseKeyName turns a name such as
 * Ctrl+PageDown into a key code with modifier bits, and CharacterTypedBy tells which character, if
 * any, that key press types. Names are matched exactly, so tables of good names stand beside a
 * list of near misses.
 */
#include "platform/headless/key_names.h"

#include <gtest/gtest.h>

#include "platform/window_system.h"

namespace orvela::platform {
namespace {

struct KeyCase {
  const char* name;
  unsigned vk;
  unsigned modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyNameTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyNameTest, GivesCodeAndModifiers) {
  std::optional<KeyPress> key = ParseKeyName(GetParam().name);
  // An assertion, not an expectation, because the lines below dereference the optional.
  ASSERT_TRUE(key) << GetParam().name;
  EXPECT_EQ(key->vk, GetParam().vk) << GetParam().name;
  EXPECT_EQ(key->modifiers, GetParam().modifiers) << GetParam().name;
}

// Letters and digits have their own character as code, and the function keys run on from 0x70, so
// F12 is 0x70 + 11 = 0x7B.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyNameTest,
    ::testing::Values(KeyCase{"Up", 0x26, 0}, KeyCase{"Down", 0x28, 0}, KeyCase{"Left", 0x25, 0},
                      KeyCase{"Right", 0x27, 0}, KeyCase{"PageUp", 0x21, 0}, KeyCase{"PageDown", 0x22, 0},
                      KeyCase{"Home", 0x24, 0}, KeyCase{"End", 0x23, 0}, KeyCase{"Escape", 0x1B, 0},
                      KeyCase{"Enter", 0x0D, 0}, KeyCase{"Tab", 0x09, 0}, KeyCase{"Space", 0x20, 0},
                      KeyCase{"A", 'A', 0}, KeyCase{"Z", 'Z', 0}, KeyCase{"0", '0', 0}, KeyCase{"9", '9', 0},
                      KeyCase{"Backspace", 0x08, 0}, KeyCase{"Delete", 0x2E, 0}, KeyCase{"F1", 0x70, 0},
                      KeyCase{"F12", 0x7B, 0}));

// Modifiers are combined as bits, so neither their order nor a repeated one changes the result.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeyNameTest,
    ::testing::Values(KeyCase{"Ctrl+PageDown", 0x22, kModCtrl}, KeyCase{"Shift+PageDown", 0x22, kModShift},
                      KeyCase{"Alt+Up", 0x26, kModAlt}, KeyCase{"Shift+Alt+Up", 0x26, kModShift | kModAlt},
                      KeyCase{"Alt+Shift+Up", 0x26, kModShift | kModAlt},
                      KeyCase{"Ctrl+Shift+Alt+End", 0x23, kModCtrl | kModShift | kModAlt},
                      KeyCase{"Ctrl+Ctrl+Right", 0x27, kModCtrl}, KeyCase{"Ctrl+5", '5', kModCtrl},
                      KeyCase{"Alt+Q", 'Q', kModAlt}));

// Upper and lower case matter, blanks are not trimmed, the key must come last, and a modifier
// needs a key after it. F01 shows that a function key's number takes no leading zero.
TEST(KeyName, RejectsEverythingElse) {
  for (const char* name : {"", "up", "PAGEDOWN", "a", "Ctrl+", "Ctrl+Shift+", "ctrl+A", "Ctrl-A", "Ctrl +A",
                           "F13", "F0", "F01", "f1", "AB", "10", "Del", "Up+Ctrl", " Up", "Up ", "Win+A",
                           "+A"}) {
    EXPECT_FALSE(ParseKeyName(name)) << '"' << name << '"';
  }
}

// A letter's code is its capital, yet without Shift it types the small one. Ctrl or Alt suppresses
// the character, and so does Shift on a digit. F1 shows why codes can't be passed on as
// characters: 0x70 is also the letter p. A result of 0 means nothing is typed.
TEST(KeyName, CharacterTypedByAPlainKeyboard) {
  struct Case {
    KeyPress key;
    char32_t typed;
  } cases[] = {
      {{'Q', 0}, U'q'},          {{'Q', kModShift}, U'Q'},  {{'7', 0}, U'7'},   {{0x20, 0}, U' '},
      {{'Q', kModCtrl}, 0},      {{'Q', kModAlt}, 0},       {{'7', kModShift}, 0}, {{0x0D, 0}, 0},
      {{0x1B, 0}, 0},            {{0x70, 0}, 0},            {{0x20, kModCtrl}, 0}, {{0x08, 0}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharacterTypedBy(c.key), c.typed) << c.key.vk << " " << c.key.modifiers;
}

}  // namespace
}  // namespace orvela::platform
