#include "platform/thread_signals.h"

#include <pthread.h>
#include <signal.h>

namespace orvela::platform {
namespace {
thread_local bool t_sigbusBlocked = false;

// The whole mask is set, not added to: a thread starts with its creator's,
// which may block the signal left open.
void BlockAllBut(int open) {
  sigset_t blocked;
  sigfillset(&blocked);
  if (open != 0) sigdelset(&blocked, open);
  pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
  t_sigbusBlocked = open != SIGBUS;
}
}  // namespace

void BlockSignalsOnThisThread() { BlockAllBut(0); }

void BlockSignalsButSigbusOnThisThread() { BlockAllBut(SIGBUS); }

bool SigbusBlockedOnThisThread() { return t_sigbusBlocked; }

}  // namespace orvela::platform
