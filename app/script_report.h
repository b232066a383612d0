// What the headless scripting mode's "dump" reports of the viewer itself.
#pragma once
#include "platform/window_system.h"

// The viewer's part of the run's report: main installs it in the window
// system, which uses it only in the scripting mode.
orvela::platform::RunReport& ViewerRunReport();
