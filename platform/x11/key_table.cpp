/*
 * Turns a key symbol into a virtual-key code in two stages: runs of consecutive symbols are mapped
 * by arithmetic, and the rest are looked up in a fixed table. Modifier bits come separately from
 * the event's state field, so neither function depends on the other. Nothing is stored between
 * calls.
 */
#include "platform/x11/key_table.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "platform/window_system.h"

namespace orvela::platform::x11 {
namespace {

// Several symbols may share one code: left and right Shift, Control and Alt fold together, while
// the two Super keys stay apart. Punctuation is listed by its unshifted symbol, so XK_semicolon is
// found but XK_colon gives 0.
struct KeyEntry {
  unsigned long keysym;
  unsigned vk;
};

// Keys whose code is not a range of letters, digits or function keys.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Pause, VK_PAUSE}, {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE}, {XK_KP_Space, VK_SPACE}, {XK_Prior, VK_PRIOR},
    {XK_KP_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_KP_Next, VK_NEXT}, {XK_End, VK_END},
    {XK_KP_End, VK_END}, {XK_Home, VK_HOME}, {XK_KP_Home, VK_HOME}, {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_KP_Up, VK_UP}, {XK_Right, VK_RIGHT},
    {XK_KP_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_KP_Down, VK_DOWN}, {XK_Select, VK_SELECT},
    {XK_Print, VK_SNAPSHOT}, {XK_Execute, VK_EXECUTE}, {XK_Insert, VK_INSERT},
    {XK_KP_Insert, VK_INSERT}, {XK_Delete, VK_DELETE}, {XK_KP_Delete, VK_DELETE},
    {XK_Help, VK_HELP}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN}, {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD}, {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL}, {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2}, {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5}, {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
};

}  // namespace

unsigned VirtualKeyFromKeysym(unsigned long keysym) {
  // Letter codes are the capital's ASCII value, so XK_a and XK_A both give 'A' and Shift or Caps
  // Lock makes no difference.
  if (keysym >= XK_a && keysym <= XK_z) return 'A' + static_cast<unsigned>(keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z) return 'A' + static_cast<unsigned>(keysym - XK_A);
  if (keysym >= XK_0 && keysym <= XK_9) return '0' + static_cast<unsigned>(keysym - XK_0);
  // Keypad digits keep codes of their own: XK_KP_7 gives VK_NUMPAD0 + 7, not '7'.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return VK_NUMPAD0 + static_cast<unsigned>(keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F24) return VK_F1 + static_cast<unsigned>(keysym - XK_F1);
  auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                         [keysym](const KeyEntry& e) { return e.keysym == keysym; });
  return it == std::end(kKeys) ? 0 : it->vk;
}

// Caps Lock, Num Lock and other state bits are dropped, so they cannot alter the result. Alt is
// taken to be Mod1.
unsigned ModifiersFromKeyState(unsigned state) {
  unsigned mods = 0;
  if (state & ShiftMask) mods |= kModShift;
  if (state & ControlMask) mods |= kModCtrl;
  if (state & Mod1Mask) mods |= kModAlt;
  return mods;
}

}  // namespace orvela::platform::x11
