#include "platform/term/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/mapped_reading.h"

namespace orvela::platform::term {
namespace {

// Every signal whose default action ends the process (SIGKILL cannot be
// caught): the terminal is given back before any of them ends it. The
// real-time signals, which end it too, are added at run time.
constexpr int kFixedFatalSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};
constexpr int kMaxSignals = 128;
int g_signals[kMaxSignals];
int g_signalCount = 0;

void ListFatalSignals() {
  g_signalCount = 0;
  for (int sig : kFixedFatalSignals) g_signals[g_signalCount++] = sig;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && g_signalCount < kMaxSignals; ++sig) g_signals[g_signalCount++] = sig;
}

// A stack of its own for the handler, so that a stack overflow (SIGSEGV on
// a full stack) still gives the terminal back.
alignas(16) char g_signalStack[64 * 1024];

// Read by the signal handler: plain storage, set up before the handlers can
// run, never reallocated while they may.
volatile std::sig_atomic_t g_armed = 0;
volatile std::sig_atomic_t g_haveModes = 0;
int g_fd = -1;
struct termios g_modes;
char g_undo[512];
std::size_t g_undoLength = 0;

struct sigaction g_previous[kMaxSignals];
bool g_installed[kMaxSignals] = {};
std::terminate_handler g_previousTerminate = nullptr;
bool g_exitHookRegistered = false;

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void OnFatalSignal(int sig, siginfo_t* info, void* ucontext) {
  // A fault of a guarded scan of a mapped file ends that scan, not the
  // program, whichever of the two handlers came last.
  RecoverGuardedFault(sig, info, ucontext);
  int saved = errno;
  RestoreTerminalNow();
  errno = saved;
  // With the default action back, the signal, delivered again once this
  // handler returns (or, for a fault, the instruction that faults again),
  // ends the process with its usual status and core dump. It is put back
  // here rather than on entry, so that a recovered fault keeps the handler.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
}

[[noreturn]] void OnTerminate() {
  RestoreTerminalNow();
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void OnExit() { RestoreTerminalNow(); }

}  // namespace

void RestoreTerminalNow() {
  if (!g_armed) return;
  g_armed = 0;
  if (g_fd >= 0) {
    WriteAll(g_fd, g_undo, g_undoLength);
    if (g_haveModes) ::tcsetattr(g_fd, TCSADRAIN, &g_modes);
  }
}

void InstallTerminalGuard(int fd) {
  g_fd = fd;
  g_haveModes = ::tcgetattr(fd, &g_modes) == 0 ? 1 : 0;
  stack_t stack = {};
  stack.ss_sp = g_signalStack;
  stack.ss_size = sizeof g_signalStack;
  const bool ownStack = ::sigaltstack(&stack, nullptr) == 0;
  ListFatalSignals();
  for (int i = 0; i < g_signalCount; ++i) {
    struct sigaction current;
    if (::sigaction(g_signals[i], nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    // No other signal interrupts the restoring: the first one gives the
    // terminal back, and the rest end the process after it.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | (ownStack ? SA_ONSTACK : 0);
    g_installed[i] = ::sigaction(g_signals[i], &action, &g_previous[i]) == 0;
  }
  std::terminate_handler previous = std::set_terminate(OnTerminate);
  if (previous != OnTerminate) g_previousTerminate = previous;
  if (!g_exitHookRegistered) g_exitHookRegistered = std::atexit(OnExit) == 0;
}

void ArmTerminalGuard(std::string undoSequence) {
  g_armed = 0;
  g_undoLength = std::min(undoSequence.size(), sizeof(g_undo));
  undoSequence.copy(g_undo, g_undoLength);
  g_armed = 1;
}

void RemoveTerminalGuard() {
  g_armed = 0;
  for (int i = 0; i < g_signalCount; ++i) {
    // A handler put in place after this one (the mapped reading's, which
    // hands what is not its own to this one) stays.
    struct sigaction current;
    if (g_installed[i] && ::sigaction(g_signals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
        current.sa_sigaction == OnFatalSignal)
      ::sigaction(g_signals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  std::set_terminate(g_previousTerminate);
  g_previousTerminate = nullptr;
}

}  // namespace orvela::platform::term
