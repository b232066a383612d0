// Threads of the program's own that do background work take no signals, so
// that every handler runs on the main thread, where the window system and
// the terminal's state live.
#pragma once

namespace orvela::platform {

// Blocks every signal that can be blocked, for the calling thread only.
void BlockSignalsOnThisThread();

// Whether this thread called BlockSignalsOnThisThread: the program's threads
// change their signal mask in no other way.
bool SignalsBlockedOnThisThread();

}  // namespace orvela::platform
