/*
 * Runs a thread that pulls a file range into the page cache ahead of its readers. Readers report
 * progress through Reached, which lets the filler advance, and block in WaitFor until the bytes
 * they want are in. The two sides share m_filled, m_reached and the waiter slots; m_mutex guards
 * the sleeping and waking. When filling ends, early or not, all waiters are released, so a return
 * from WaitFor does not prove that the bytes are cached.
 */
#include "platform/page_cache_filler.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_service.h"
#include "platform/thread_signals.h"

namespace orvela::platform {

std::unique_ptr<PageCacheFiller> PageCacheFiller::Start(int fd, std::uint64_t from, std::uint64_t to,
                                                        std::uint64_t mostAhead) {
  if (to <= from) return nullptr;
  bool separate = false;
  int error = 0;
  const int file = ReopenForReading(fd, separate, error);
  if (file == kNoFile) return nullptr;
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) {
    ::close(file);
    return nullptr;
  }
  std::unique_ptr<PageCacheFiller> filler(
      new PageCacheFiller(file, sink, from, to, std::max(mostAhead, kStepBytes)));
  try {
    filler->m_thread = KeptStackThread([f = filler.get()] { f->Fill(); });
  } catch (...) {
    // Destroying filler here closes both descriptors; its m_thread holds no thread, so Join
    // returns at once.
    return nullptr;
  }
  return filler;
}

PageCacheFiller::PageCacheFiller(int file, int sink, std::uint64_t from, std::uint64_t to, std::uint64_t mostAhead)
    : m_file(file), m_sink(sink), m_to(to), m_mostAhead(mostAhead), m_filled(from), m_reached(from) {}

PageCacheFiller::~PageCacheFiller() {
  // Stop must come before Join, since Fill may be asleep until a reader advances. The descriptors
  // are closed last because Fill uses them until it ends.
  Stop();
  m_thread.Join();
  ::close(m_file);
  ::close(m_sink);
}

void PageCacheFiller::Fill() {
  BlockSignalsOnThisThread();
  std::uint64_t at = m_filled.load(std::memory_order_relaxed);
  while (at < m_to) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The limit is tested before a step, not within it: with m_reached at 0 and m_mostAhead at
      // two steps, steps start at 0 and at one step, then the filler sleeps.
      const auto mayGoOn = [&] { return m_stop || at < m_reached.load(std::memory_order_acquire) + m_mostAhead; };
      if (!mayGoOn()) {
        m_fillerWaiting = true;
        m_forFiller.wait(lock, mayGoOn);
        m_fillerWaiting = false;
      }
      if (m_stop) break;
    }
    // sendfile to /dev/null reads the pages into the cache, with the
    // system's read-ahead, and hands them on without a copy.
    off_t offset = static_cast<off_t>(at);
    const std::size_t count = static_cast<std::size_t>(std::min(kStepBytes, m_to - at));
    const ssize_t sent = ::sendfile(m_sink, m_file, &offset, count);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;  // cut short, or the system cannot: the readers read for themselves
    at += static_cast<std::uint64_t>(sent);
    // Stored before the mutex is taken: a reader that registers later sees the new value in its
    // second check, and one already registered is found below.
    m_filled.store(at, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nearestWanted <= at) WakeReadersLocked(at);
  }
  End();
}

// The caller holds m_mutex. m_nearestWanted is rebuilt as the lowest position still waited for;
// the largest value means nobody waits, and passing it as filled releases everyone.
void PageCacheFiller::WakeReadersLocked(std::uint64_t filled) {
  m_nearestWanted = ~std::uint64_t{0};
  for (Waiter& w : m_waiters) {
    if (!w.waiting) continue;
    if (w.pos <= filled) {
      w.waiting = false;
      w.ready.notify_one();
    } else {
      m_nearestWanted = std::min(m_nearestWanted, w.pos);
    }
  }
}

void PageCacheFiller::End() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ended.store(true, std::memory_order_release);
  WakeReadersLocked(~std::uint64_t{0});
}

void PageCacheFiller::WaitFor(unsigned reader, std::uint64_t pos) {
  pos = std::min(pos, m_to);
  if (m_filled.load(std::memory_order_acquire) >= pos || m_ended.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  // A slot holds one position, so readers that wait at the same time need numbers that differ
  // modulo kMostReaders.
  Waiter& w = m_waiters[reader % kMostReaders];
  if (m_filled.load(std::memory_order_acquire) >= pos || m_ended.load(std::memory_order_acquire)) return;
  w.pos = pos;
  w.waiting = true;
  m_nearestWanted = std::min(m_nearestWanted, pos);
  w.ready.wait(lock, [&] { return !w.waiting; });
}

void PageCacheFiller::Reached(std::uint64_t pos) {
  bool wake = false;
  {
    // Raised under the mutex so that the filler cannot miss it between testing its condition and
    // going to sleep.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pos > m_reached.load(std::memory_order_relaxed)) m_reached.store(pos, std::memory_order_release);
    wake = m_fillerWaiting;
  }
  if (wake) m_forFiller.notify_one();
}

void PageCacheFiller::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_ended.store(true, std::memory_order_release);
    WakeReadersLocked(~std::uint64_t{0});
  }
  m_forFiller.notify_one();
}

}  // namespace orvela::platform
