// The window system of a character terminal, on curses: the viewer in any
// terminal, over SSH too.
#pragma once
#include <memory>
#include <string>

#include "platform/window_system.h"

namespace orvela::platform {

// Takes over the terminal on standard input and output. Fails, with a message
// for the user in error, when they are not a terminal, when the terminal type
// is unknown, or while another terminal window system exists.
std::unique_ptr<WindowSystem> CreateTerminalWindowSystem(std::string& error);

}  // namespace orvela::platform
