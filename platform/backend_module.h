// Window-system backends that the program loads only when it uses them. Each
// is a module file beside the executable, so that a start on another window
// system (the terminal, or headless) does not map and relocate the libraries
// behind it, which would cost every start a few milliseconds.
#pragma once
#include <memory>
#include <string>

#include "platform/window_system.h"

namespace orvela::platform {

// What each module exports, under kBackendEntry: opens its window system, or
// gives null with the reason in error.
using BackendEntry = WindowSystem* (*)(std::string& error);
inline constexpr const char* kBackendEntry = "orvela_open_window_system";

// The X11 backend's module file.
inline constexpr const char* kX11ModuleFile = "orvela-x11.so";

// Loads moduleFile from the executable's folder and opens its window system;
// null, with the reason in error, when the module is missing, is not one, or
// its window system cannot start. A loaded module stays loaded.
std::unique_ptr<WindowSystem> OpenBackendModule(const char* moduleFile, std::string& error);

}  // namespace orvela::platform
