/*
 * Loads the TERM entry, checks one capability and frees the entry again, leaving problem untouched
 * on success.
 */
#include "platform/term/terminal_type.h"

#include <cstdlib>

#include "platform/term/curses_include.h"
// term.h's capability macros stay in this file.
#include <term.h>

namespace orvela::platform::term {

bool TerminalTypeUsable(int fd, std::string& problem) {
  const char* type = std::getenv("TERM");
  std::string name = std::string("the terminal type \"") + (type ? type : "") + "\"";
  int status = 0;
  // Given a status pointer, setupterm returns an error here instead of printing a message and
  // exiting.
  if (setupterm(nullptr, fd, &status) != OK) {
    problem = name + " is not known";
    return false;
  }
  bool canMove = !TerminfoString("cup").empty();
  del_curterm(cur_term);
  if (!canMove) {
    problem = name + " cannot move the cursor";
    return false;
  }
  return true;
}

}  // namespace orvela::platform::term
