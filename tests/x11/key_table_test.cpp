/*
 * Checks the translation of X key events into virtual key codes and modifier bits.
 * VirtualKeyFromKeysym is tried key by key, then over the runs of letters, digits and function
 * keys, and then with keysyms that have no code. ModifiersFromKeyState is tried with single masks
 * and with combinations.
 */
#include <gtest/gtest.h>
// After gtest: the X headers define None.
#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/x11/key_table.h"

#include "platform/window_system.h"

namespace orvela::platform::x11 {
namespace {

struct KeyCase {
  unsigned long keysym;
  unsigned vk;
};

TEST(KeyTable, NavigationAndEditingKeysGiveTheirVirtualKeys) {
  // Several keysyms may share one code: Return and keypad Enter both give 0x0D, and ISO_Left_Tab,
  // which X commonly sends for Shift+Tab, gives 0x09 like Tab.
  const KeyCase cases[] = {
      {XK_Up, 0x26},      {XK_Down, 0x28},     {XK_Left, 0x25},      {XK_Right, 0x27},
      {XK_Prior, 0x21},   {XK_Next, 0x22},     {XK_Home, 0x24},      {XK_End, 0x23},
      {XK_Escape, 0x1B},  {XK_Return, 0x0D},   {XK_KP_Enter, 0x0D},  {XK_Tab, 0x09},
      {XK_ISO_Left_Tab, 0x09}, {XK_space, 0x20}, {XK_BackSpace, 0x08}, {XK_Insert, 0x2D},
      {XK_Delete, 0x2E},  {XK_KP_Up, 0x26},    {XK_KP_Next, 0x22},   {XK_KP_Home, 0x24},
      {XK_Shift_L, 0x10}, {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},    {XK_minus, 0xBD},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(KeyTable, LettersDigitsAndFunctionKeysMapByRange) {
  for (unsigned i = 0; i < 26; ++i) {
    // Both letter cases give the capital's code, so case has to be told from the Shift bit.
    EXPECT_EQ(VirtualKeyFromKeysym(XK_a + i), 'A' + i);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_A + i), 'A' + i);
  }
  for (unsigned i = 0; i < 10; ++i) {
    EXPECT_EQ(VirtualKeyFromKeysym(XK_0 + i), '0' + i);
    // Keypad digits keep a range of their own, 0x60 to 0x69, apart from the main row's '0' to '9'.
    EXPECT_EQ(VirtualKeyFromKeysym(XK_KP_0 + i), 0x60 + i);
  }
  EXPECT_EQ(VirtualKeyFromKeysym(XK_F1), 0x70u);
  EXPECT_EQ(VirtualKeyFromKeysym(XK_F12), 0x7Bu);
  // The run has no gaps: F24 is 0x70 + 23 = 0x87.
  EXPECT_EQ(VirtualKeyFromKeysym(XK_F24), 0x87u);
}

TEST(KeyTable, KeysWithoutACodeGiveZero) {
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (unsigned long keysym : {static_cast<unsigned long>(NoSymbol),
                               static_cast<unsigned long>(XK_exclam),
                               static_cast<unsigned long>(XK_adiaeresis),
                               static_cast<unsigned long>(XK_Mode_switch)})
    EXPECT_EQ(VirtualKeyFromKeysym(keysym), 0u) << std::hex << keysym;
}

TEST(KeyTable, ModifierStateGivesCtrlShiftAltBitsAndIgnoresLocks) {
  EXPECT_EQ(ModifiersFromKeyState(0), 0u);
  EXPECT_EQ(ModifiersFromKeyState(ControlMask), kModCtrl);
  EXPECT_EQ(ModifiersFromKeyState(ShiftMask), kModShift);
  EXPECT_EQ(ModifiersFromKeyState(Mod1Mask), kModAlt);
  EXPECT_EQ(ModifiersFromKeyState(ShiftMask | Mod1Mask), kModShift | kModAlt);
  // Caps Lock, Num Lock (Mod2) and the mouse buttons held do not count.
  EXPECT_EQ(ModifiersFromKeyState(LockMask | Mod2Mask | Button1Mask), 0u);
  // An ignored lock bit must not hide a modifier that is held with it.
  EXPECT_EQ(ModifiersFromKeyState(ControlMask | Mod2Mask), kModCtrl);
}

}  // namespace
}  // namespace orvela::platform::x11
