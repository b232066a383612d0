#include "platform/kept_stack_thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace orvela::platform {

namespace {

static_assert(sizeof(unsigned long) == sizeof(pthread_t));

std::size_t GuardBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// The stacks no thread runs on; never freed, as threads may end while the
// process does.
struct FreeStacks {
  std::mutex mutex;
  std::vector<void*> stacks;
};
FreeStacks& Free() {
  static FreeStacks* free = new FreeStacks;
  return *free;
}

// A stack above a page that no thread may touch, so that an overflow faults.
void* TakeStack() {
  {
    FreeStacks& f = Free();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (!f.stacks.empty()) {
      void* stack = f.stacks.back();
      f.stacks.pop_back();
      return stack;
    }
  }
  const std::size_t guard = GuardBytes();
  void* block = mmap(nullptr, guard + KeptStackThread::kStackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  if (mprotect(block, guard, PROT_NONE) != 0) {
    munmap(block, guard + KeptStackThread::kStackBytes);
    throw std::bad_alloc();
  }
  return static_cast<char*>(block) + guard;
}

void GiveBack(void* stack) {
  FreeStacks& f = Free();
  std::lock_guard<std::mutex> lock(f.mutex);
  try {
    f.stacks.push_back(stack);
  } catch (...) {
    // No room in the list: the stack is unmapped after all.
    const std::size_t guard = GuardBytes();
    munmap(static_cast<char*>(stack) - guard, guard + KeptStackThread::kStackBytes);
  }
}

// The body is freed by whoever joins the thread: a thread that has never
// allocated would set up an allocator arena of its own just to free it.
void* Run(void* start) {
  (*static_cast<std::function<void()>*>(start))();  // an exception that escapes ends the program, as with std::thread
  return nullptr;
}

}  // namespace

KeptStackThread::KeptStackThread(std::function<void()> body) {
  auto start = std::make_unique<std::function<void()>>(std::move(body));
  void* stack = TakeStack();
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setstack(&attr, stack, kStackBytes);
    pthread_t thread{};
    if (error == 0) error = pthread_create(&thread, &attr, Run, start.get());
    pthread_attr_destroy(&attr);
    if (error == 0) {
      m_body = start.release();
      m_thread = static_cast<unsigned long>(thread);
      m_stack = stack;
      return;
    }
  }
  GiveBack(stack);
  throw std::system_error(error, std::generic_category(), "pthread_create");
}

KeptStackThread::KeptStackThread(KeptStackThread&& other) noexcept
    : m_thread(std::exchange(other.m_thread, 0)),
      m_stack(std::exchange(other.m_stack, nullptr)),
      m_body(std::exchange(other.m_body, nullptr)) {}

KeptStackThread& KeptStackThread::operator=(KeptStackThread&& other) noexcept {
  if (this != &other) {
    Join();
    m_thread = std::exchange(other.m_thread, 0);
    m_stack = std::exchange(other.m_stack, nullptr);
    m_body = std::exchange(other.m_body, nullptr);
  }
  return *this;
}

KeptStackThread::~KeptStackThread() { Join(); }

void KeptStackThread::Join() {
  if (!m_stack) return;
  pthread_join(static_cast<pthread_t>(m_thread), nullptr);
  GiveBack(std::exchange(m_stack, nullptr));
  delete static_cast<std::function<void()>*>(std::exchange(m_body, nullptr));
  m_thread = 0;
}

}  // namespace orvela::platform
