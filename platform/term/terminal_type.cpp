#include "platform/term/terminal_type.h"

#include "platform/term/curses_include.h"
// term.h's capability macros stay in this file.
#include <term.h>

namespace orvela::platform::term {

bool TerminalTypeKnown(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace orvela::platform::term
