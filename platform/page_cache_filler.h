// Brings a file that the page cache does not hold into it, in order, on a
// thread of its own, for readers that then read it from memory. From a disk,
// one stream in order is read fastest: the system's read-ahead grows its
// requests to their largest size and keeps the next one under way. Readers
// that each read their own part ask for more, smaller requests at places far
// apart, and read the file at about half that speed.
//
// The filler has its own open file description, so its read-ahead is not
// disturbed by the readers', and moves the pages to /dev/null without
// copying them. It stays at most a bounded distance ahead of the readers, so
// that on a machine short of memory its pages are not let go again before
// they are read.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/kept_stack_thread.h"

namespace orvela::platform {

class PageCacheFiller {
 public:
  // The bytes asked for at a time: readers waiting for the first ones wait
  // no longer than for a read of their own.
  static constexpr std::uint64_t kStepBytes = 256 * 1024;
  static constexpr unsigned kMostReaders = 16;

  // Starts filling [from, to) of the regular file open as fd, at most
  // mostAhead bytes beyond where the readers have come (Reached). Null when
  // the file cannot be opened again or no thread can be made.
  static std::unique_ptr<PageCacheFiller> Start(int fd, std::uint64_t from, std::uint64_t to,
                                                std::uint64_t mostAhead);
  // Stops the filler and waits for it.
  ~PageCacheFiller();
  PageCacheFiller(const PageCacheFiller&) = delete;
  PageCacheFiller& operator=(const PageCacheFiller&) = delete;

  // Waits until the page cache holds the file up to pos (or the filler has
  // stopped: the file ended early, the system failed it, or Stop). Never
  // waits for ever: a reader then reads the file itself, as it is.
  // Readers are numbered below kMostReaders, each waiting on its own, so
  // that the filler wakes only the one whose bytes have come.
  void WaitFor(unsigned reader, std::uint64_t pos);
  // The readers have come to pos: the filler may go on to pos + mostAhead.
  void Reached(std::uint64_t pos);
  // Ends the filling; waiting readers go on at once.
  void Stop();
  // How far the page cache holds the file, by the filler's account.
  std::uint64_t Filled() const { return m_filled.load(std::memory_order_acquire); }
  // Whether the filler has ended (all filled, stopped, or given up).
  bool Ended() const { return m_ended.load(std::memory_order_acquire); }

 private:
  PageCacheFiller(int file, int sink, std::uint64_t from, std::uint64_t to, std::uint64_t mostAhead);
  void Fill();
  void End();
  // Wakes the readers waiting for no more than filled; m_mutex held.
  void WakeReadersLocked(std::uint64_t filled);

  const int m_file;  // its own description, closed at the end
  const int m_sink;  // /dev/null
  const std::uint64_t m_to;
  const std::uint64_t m_mostAhead;
  std::atomic<std::uint64_t> m_filled;
  std::atomic<std::uint64_t> m_reached;
  std::atomic<bool> m_ended{false};
  std::mutex m_mutex;
  struct Waiter {
    std::condition_variable ready;
    std::uint64_t pos = 0;
    bool waiting = false;
  };
  Waiter m_waiters[kMostReaders];  // readers wait for m_filled
  std::condition_variable m_forFiller;   // the filler waits for m_reached or Stop
  // Guarded by m_mutex:
  std::uint64_t m_nearestWanted = ~std::uint64_t{0};  // the least pos a reader waits for; ~0 when none waits
  bool m_fillerWaiting = false;
  bool m_stop = false;
  KeptStackThread m_thread;
};

}  // namespace orvela::platform
