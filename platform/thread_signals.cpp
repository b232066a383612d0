/*
 * Fills the calling thread's signal mask and notes it in a thread-local flag, which starts false
 * in every thread.
 */
#include "platform/thread_signals.h"

#include <pthread.h>
#include <signal.h>

namespace orvela::platform {
namespace {
thread_local bool t_blocked = false;
}  // namespace

void BlockSignalsOnThisThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  t_blocked = true;
}

bool SignalsBlockedOnThisThread() { return t_blocked; }

}  // namespace orvela::platform
