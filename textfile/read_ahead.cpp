#include "textfile/read_ahead.h"

#include <chrono>
#include <system_error>

#include "platform/file_service.h"
#include "platform/thread_signals.h"

namespace orvela::textfile {

namespace {

// A read of a window from the page cache takes microseconds, and waiting for
// it by spinning costs far less than being woken by the system. After a
// while the spinning makes way for the reading thread, in case both share a
// processor, and a read that takes longer still (a cold disk) is waited for
// asleep.
constexpr auto kSpinFor = std::chrono::microseconds(50);
constexpr auto kYieldFor = std::chrono::microseconds(1000);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until ready() holds or the time for waiting awake is over.
template <class Ready>
void WaitAwake(Ready ready) {
  const auto start = std::chrono::steady_clock::now();
  for (unsigned spins = 1; !ready(); ++spins) {
    if (spins % 64 == 0) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waited > kYieldFor) return;
      if (waited > kSpinFor) {
        std::this_thread::yield();
        continue;
      }
    }
    Pause();
  }
}

}  // namespace

ReadAhead::ReadAhead(std::size_t windowSize) : m_windowSize(windowSize) {
  for (Slot& slot : m_slots) slot.bytes.SetSize(static_cast<long long>(windowSize));
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void ReadAhead::Start(int fd, std::uint64_t pos) {
  std::unique_lock<std::mutex> lock(m_mutex);
  StopLocked(lock);
  m_fd = fd;
  m_fillPos = pos;
  m_atEnd = false;
  m_active = true;
  if (!m_thread.joinable()) {
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      m_active = false;  // no thread to be had: every window is read when it is needed
    }
  }
  lock.unlock();
  m_changed.notify_all();
}

void ReadAhead::Stop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  StopLocked(lock);
}

void ReadAhead::StopLocked(std::unique_lock<std::mutex>& lock) {
  m_active = false;
  m_changed.wait(lock, [this] { return !m_reading; });
  for (Slot& slot : m_slots) slot.state.store(kEmpty, std::memory_order_relaxed);
  m_take = m_fill = 0;
}

bool ReadAhead::Take(std::uint64_t pos, CArray<BYTE, BYTE>& window, std::size_t& got) {
  if (static_cast<std::size_t>(window.GetSize()) != m_windowSize) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_active) return false;
  Slot& slot = m_slots[m_take];
  const int state = slot.state.load(std::memory_order_relaxed);
  // An empty slot is the one the thread fills next, unless the file has ended.
  const bool coming = state != kEmpty || !m_atEnd;
  const std::uint64_t slotPos = state != kEmpty ? slot.pos : m_fillPos;
  if (!coming || slotPos != pos) {
    StopLocked(lock);
    return false;
  }
  if (state != kReady) {
    lock.unlock();
    WaitAwake([&] { return slot.state.load(std::memory_order_acquire) == kReady; });
    lock.lock();
    m_changed.wait(lock, [&] { return slot.state.load(std::memory_order_relaxed) == kReady || !m_active; });
    if (!m_active) return false;
  }
  if (slot.failed) {
    StopLocked(lock);
    return false;  // the caller reads again and meets the error itself
  }
  window.Swap(slot.bytes);
  got = slot.got;
  slot.state.store(kEmpty, std::memory_order_relaxed);
  m_take = (m_take + 1) % kDepth;
  lock.unlock();
  m_changed.notify_all();
  return true;
}

void ReadAhead::Run() {
  platform::BlockSignalsOnThisThread();
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] {
      return m_quit || (m_active && !m_atEnd && m_slots[m_fill].state.load(std::memory_order_relaxed) == kEmpty);
    });
    if (m_quit) return;
    Slot& slot = m_slots[m_fill];
    slot.pos = m_fillPos;
    slot.state.store(kReading, std::memory_order_relaxed);
    m_reading = true;
    const int fd = m_fd;
    const std::uint64_t at = m_fillPos;
    lock.unlock();
    int error = 0;
    const std::size_t got = platform::ReadFileAt(fd, slot.bytes.GetData(), m_windowSize, at, error);
    lock.lock();
    m_reading = false;
    if (m_active) {
      slot.got = got;
      slot.failed = error != 0;
      slot.state.store(kReady, std::memory_order_release);
      if (error != 0 || got < m_windowSize) m_atEnd = true;
      m_fillPos += got;
      m_fill = (m_fill + 1) % kDepth;
    } else {
      slot.state.store(kEmpty, std::memory_order_relaxed);
    }
    lock.unlock();
    m_changed.notify_all();
    lock.lock();
  }
}

}  // namespace orvela::textfile
