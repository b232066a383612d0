// The one place that includes curses, with its wide-character interface.
// (curses.h declares the terminfo lookups used here; term.h, with a macro
// for every capability, is left out on purpose.)
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>

namespace orvela::platform::term {

// A string capability of the terminal description; empty when it has none.
inline std::string TerminfoString(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace orvela::platform::term
