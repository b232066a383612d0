// Threads of the program's own that do background work take no signals, so
// that every handler runs on the main thread, where the window system and
// the terminal's state live.
#pragma once

namespace orvela::platform {

// Blocks every signal that can be blocked, for the calling thread only.
void BlockSignalsOnThisThread();

// The same, but SIGBUS stays open: for a thread that scans mappings under
// RunGuarded again and again, so that a fault there reaches the guard
// without the thread's mask being changed for every scan. A SIGBUS sent to
// the process still goes to the main thread, which the system prefers for
// a signal that it does not block.
void BlockSignalsButSigbusOnThisThread();

// Whether this thread blocked SIGBUS with BlockSignalsOnThisThread: the
// program's threads change their signal mask in no other way.
bool SigbusBlockedOnThisThread();

}  // namespace orvela::platform
