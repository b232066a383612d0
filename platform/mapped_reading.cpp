#include "platform/mapped_reading.h"

#include <pthread.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/thread_signals.h"

namespace orvela::platform {
namespace {

// What the guarded scan of a thread may touch, and where a fault there
// takes it. Plain storage on the scanning thread's stack.
struct Guard {
  const unsigned char* begin;
  const unsigned char* end;
  sigjmp_buf resume;  // saved without the signal mask, which costs a call
  sigset_t mask;      // the thread's mask when it faulted, put back after the jump
};

// The innermost guard of this thread. Initial-exec: the handler reads it
// without the allocation that a lazily made thread-local may need.
[[gnu::tls_model("initial-exec")]] thread_local Guard* t_guard = nullptr;

std::mutex g_installing;
// The handling of SIGBUS before this one was put in place; read by the
// handler, written (under g_installing) before the handler is installed.
struct sigaction g_previous;

// Whether the system raised the signal for an access to memory, so that
// the instruction faults again when it runs again.
bool IsMemoryFault(const siginfo_t* info) {
  if (info == nullptr) return false;
  switch (info->si_code) {
    case BUS_ADRALN:
    case BUS_ADRERR:
    case BUS_OBJERR:
#ifdef BUS_MCEERR_AR
    case BUS_MCEERR_AR:
#endif
      return true;
    default:
      return false;
  }
}

void OnBusFault(int sig, siginfo_t* info, void* ucontext) {
  RecoverGuardedFault(sig, info, ucontext);
  // Not a guarded scan's: the handling before this one takes it, as if this
  // one had never been there. A fault comes again from the same
  // instruction; a signal that was sent is sent again, and waits until this
  // handler returns.
  ::sigaction(SIGBUS, &g_previous, nullptr);
  if (!IsMemoryFault(info)) ::raise(sig);
}

// Puts OnBusFault in place unless it is there; what was there is kept to
// take the faults that are not a guarded scan's.
void EnsureFaultHandler() {
  std::lock_guard<std::mutex> lock(g_installing);
  struct sigaction current;
  if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnBusFault) return;
  g_previous = current;
  struct sigaction action = {};
  action.sa_sigaction = OnBusFault;
  sigemptyset(&action.sa_mask);
  // The terminal's handler, if it was installed, runs on a stack of its own;
  // so does this one where the thread has one.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigaction(SIGBUS, &action, nullptr);
}

// Kept out of line, so that sigsetjmp's frame is this one and the caller's
// state needs no care across the jump. The jump leaves the handler with its
// mask in force; the mask of the scan is put back after it.
[[gnu::noinline]] bool RunUnder(Guard& guard, void (*scan)(void*), void* context) {
  Guard* const outer = t_guard;
  if (sigsetjmp(guard.resume, 0) != 0) {
    t_guard = outer;
    ::pthread_sigmask(SIG_SETMASK, &guard.mask, nullptr);
    return false;
  }
  t_guard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  scan(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_guard = outer;
  return true;
}

}  // namespace

std::size_t MappingPageSize() {
  static const std::size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

bool FileMapping::Map(int fd, std::uint64_t offset, std::size_t length) {
  Unmap();
  const std::size_t page = MappingPageSize();
  if (length == 0 || offset % page != 0) return false;
  EnsureFaultHandler();
  void* data = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (data == MAP_FAILED) return false;
  m_data = static_cast<unsigned char*>(data);
  m_offset = offset;
  m_length = length;
  m_span = (length + page - 1) / page * page;
  return true;
}

void FileMapping::Unmap() {
  if (m_data != nullptr) ::munmap(m_data, m_length);
  m_data = nullptr;
  m_offset = 0;
  m_length = 0;
  m_span = 0;
}

bool RunGuarded(const void* begin, std::size_t length, void (*scan)(void*), void* context) {
  Guard guard;
  guard.begin = static_cast<const unsigned char*>(begin);
  guard.end = guard.begin + length;
  // A fault while SIGBUS is blocked ends the process whatever handler there
  // is; the background threads that block every signal let it through here.
  if (!SignalsBlockedOnThisThread()) return RunUnder(guard, scan, context);
  sigset_t bus, before;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  ::pthread_sigmask(SIG_UNBLOCK, &bus, &before);
  const bool completed = RunUnder(guard, scan, context);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return completed;
}

void RecoverGuardedFault(int sig, const siginfo_t* info, void* ucontext) {
  if (sig != SIGBUS || !IsMemoryFault(info) || ucontext == nullptr) return;
  Guard* const guard = t_guard;
  if (guard == nullptr) return;
  const unsigned char* at = static_cast<const unsigned char*>(info->si_addr);
  if (at < guard->begin || at >= guard->end) return;
  guard->mask = static_cast<const ucontext_t*>(ucontext)->uc_sigmask;
  siglongjmp(guard->resume, 1);
}

}  // namespace orvela::platform
