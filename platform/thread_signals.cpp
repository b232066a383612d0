#include "platform/thread_signals.h"

#include <pthread.h>
#include <signal.h>

namespace orvela::platform {

void BlockSignalsOnThisThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace orvela::platform
