// Translation of X key symbols and modifier state into the virtual-key codes
// and modifier bits that the framework's accelerator tables use. Pure
// functions: no display is needed to use or test them.
#pragma once

namespace orvela::platform::x11 {

// The virtual-key code of a key symbol, or 0 when the key has none.
unsigned VirtualKeyFromKeysym(unsigned long keysym);

// kModShift / kModCtrl / kModAlt from the state field of a key event.
unsigned ModifiersFromKeyState(unsigned state);

}  // namespace orvela::platform::x11
