// Whether the terminfo database describes the terminal type in TERM.
#pragma once

namespace orvela::platform::term {

// Looks the type up without taking the terminal over. curses, asked to start
// on a type it does not know, fails but keeps memory it never frees; this
// check comes first so that it is not asked.
bool TerminalTypeKnown(int fd);

}  // namespace orvela::platform::term
