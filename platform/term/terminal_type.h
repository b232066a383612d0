// Whether the terminal type in TERM can show the viewer.
#pragma once
#include <string>

namespace orvela::platform::term {

// Looks the type up in the terminfo database without taking the terminal
// over. curses, asked to start on a type it does not know, fails but keeps
// memory it never frees; and on a type that cannot move the cursor (such as
// "dumb") it starts but draws nothing usable. Either gives false, with the
// reason for the user in problem.
bool TerminalTypeUsable(int fd, std::string& problem);

}  // namespace orvela::platform::term
