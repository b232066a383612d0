// Gives the terminal back however the program ends. The normal end restores
// through curses; this covers the others: every signal whose default action
// ends the process (SIGTERM, SIGINT, SIGSEGV, SIGXCPU, SIGPIPE, abort()'s
// SIGABRT, the real-time signals, ...), after which the same signal ends it,
// so that its exit status is true; an uncaught exception; and exit() while
// the screen is still taken. It writes a prepared byte sequence and puts back
// the terminal modes saved before curses changed them, with
// async-signal-safe calls only.
#pragma once
#include <string>

namespace orvela::platform::term {

// Saves the modes of the terminal on fd (call it before curses starts) and
// installs the signal handlers, the terminate handler and the exit hook.
// A signal that is ignored when this runs stays ignored.
void InstallTerminalGuard(int fd);

// The bytes that undo what curses did to the screen (mouse reporting,
// keypad mode, attributes, cursor visibility, alternate screen); from now on
// any abnormal end writes them and restores the saved modes.
void ArmTerminalGuard(std::string undoSequence);

// The screen was given back the normal way: nothing left to undo. Also puts
// the previous signal and terminate handlers back.
void RemoveTerminalGuard();

// Gives the terminal back now, if the guard is armed; safe in a signal handler.
void RestoreTerminalNow();

}  // namespace orvela::platform::term
