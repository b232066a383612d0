// Chooses the window system. ORVELA_UI names one (headless, x11, terminal);
// unset, X11 is used when DISPLAY is set and the display opens, else the
// terminal when standard input and output are terminals.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/backend_module.h"
#include "platform/headless/headless_window_system.h"
#include "platform/window_system.h"
#ifdef ORVELA_HAVE_TERM
#include "platform/term/terminal_window_system.h"
#endif

namespace orvela::platform {

namespace {

// An unset variable reads as empty, so the callers treat unset and empty alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::unique_ptr<WindowSystem> OpenX11(std::string& error) {
#ifdef ORVELA_HAVE_X11
  return OpenBackendModule(kX11ModuleFile, error);
#else
  error = "this build has no X11 window system";
  return nullptr;
#endif
}

std::unique_ptr<WindowSystem> OpenTerminal(std::string& error) {
#ifdef ORVELA_HAVE_TERM
  return CreateTerminalWindowSystem(error);
#else
  error = "this build has no terminal window system";
  return nullptr;
#endif
}

}  // namespace

// SelectWindowSystem uses this same test, so the two agree as long as the environment does not
// change in between.
bool WindowSystemReadsStandardInput() { return Environment("ORVELA_UI") == "headless"; }

std::unique_ptr<WindowSystem> SelectWindowSystem(std::string& error) {
  error.clear();
  std::string ui = Environment("ORVELA_UI");
  // The headless system has to be asked for by name; none of the fallbacks below reaches it.
  if (WindowSystemReadsStandardInput()) return std::make_unique<HeadlessWindowSystem>(std::cin, std::cout);
  // A system that is named gets no fallback: if it cannot start, the result is null and the error
  // carries the name, as in "ORVELA_UI=x11: this build has no X11 window system".
  if (ui == "x11" || ui == "terminal") {
    std::string reason;
    auto system = ui == "x11" ? OpenX11(reason) : OpenTerminal(reason);
    if (!system) error = "ORVELA_UI=" + ui + ": " + (reason.empty() ? "the window system cannot start" : reason);
    return system;
  }
  if (!ui.empty()) {
    error = "ORVELA_UI=" + ui + " is not a window system (use x11, terminal or headless)";
    return nullptr;
  }

  // Kept until the end, so that a failed or impossible terminal start also tells why X11 was
  // passed over.
  std::string x11Failure;
  if (!Environment("DISPLAY").empty()) {
    std::string reason;
    // A failure here is not final: the terminal is tried next, and if that opens, the X11 reason
    // is dropped.
    if (auto system = OpenX11(reason)) return system;
    x11Failure = "the X display cannot be used (" + (reason.empty() ? std::string("no reason given") : reason) + ")";
  } else {
    x11Failure = "DISPLAY is not set";
  }
  // Both ends are needed, so redirecting either one, as in a pipe, rules the terminal out.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::string reason;
    if (auto system = OpenTerminal(reason)) return system;
    error = "no window system: " + x11Failure + " and the terminal cannot be used (" +
            (reason.empty() ? std::string("no reason given") : reason) + ")";
    return nullptr;
  }
  error = "no window system: " + x11Failure +
          " and standard input and output are not a terminal (set ORVELA_UI=headless for scripting)";
  return nullptr;
}

}  // namespace orvela::platform
