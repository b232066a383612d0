// The X11 window system: frames on an X display through Xlib, text through
// Xft and fontconfig.
#pragma once
#include <memory>
#include <string>

#include "platform/window_system.h"

namespace orvela::platform {

// Null, with the reason in error, when the display cannot be opened.
std::unique_ptr<WindowSystem> CreateX11WindowSystem(std::string& error);

}  // namespace orvela::platform
