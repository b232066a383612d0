// What the headless scripting mode's "dump" reports of the viewer itself.
#pragma once
#include "platform/window_system.h"

// Registers the viewer's part of the state report when the window system is
// the headless one; does nothing otherwise.
void InstallScriptReport(orvela::platform::WindowSystem& windowSystem);
