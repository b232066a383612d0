// Threads on stacks that the program keeps, for workers that are started and
// end again with every job. The C library tells the system at each thread's
// end that its stack's pages are free, and unmaps the stacks it makes once
// more have ended than it keeps (a few of its 8 MiB ones): each a system
// call that interrupts every processor the program runs on, which at the end
// of a job of 16 threads costs milliseconds. It leaves alone a stack it was
// given; so each thread here runs on one taken from a list of the process's
// own, which it gives back when it ends, for the next thread to use.
#pragma once
#include <cstddef>
#include <functional>

namespace orvela::platform {

class KeptStackThread {
 public:
  // The stack's size; only the pages a thread touches become resident.
  static constexpr std::size_t kStackBytes = std::size_t{4} << 20;

  KeptStackThread() = default;
  // Starts body on a thread; throws std::system_error, as std::thread does,
  // when no thread can be made, or std::bad_alloc when no stack can be had.
  explicit KeptStackThread(std::function<void()> body);
  KeptStackThread(KeptStackThread&& other) noexcept;
  KeptStackThread& operator=(KeptStackThread&& other) noexcept;
  KeptStackThread(const KeptStackThread&) = delete;
  KeptStackThread& operator=(const KeptStackThread&) = delete;
  // Joins a thread not yet joined.
  ~KeptStackThread();

  bool Joinable() const { return m_stack != nullptr; }
  // Waits for the thread to end and gives its stack back.
  void Join();

 private:
  unsigned long m_thread = 0;  // pthread_t
  void* m_stack = nullptr;     // its lowest byte, below the guard page's end
  void* m_body = nullptr;      // the std::function<void()> it runs
};

}  // namespace orvela::platform
