// Threads of the program's own that do background work take no signals, so
// that every handler runs on the main thread, where the window system and
// the terminal's state live.
#pragma once

namespace orvela::platform {

// Blocks every signal that can be blocked, for the calling thread only.
void BlockSignalsOnThisThread();

}  // namespace orvela::platform
