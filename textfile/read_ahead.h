// Reading ahead for a file that is read from start to end: while the lines of
// one read window are measured, a thread of its own reads the windows that
// follow, so that the system's copying of the bytes and their scanning
// overlap. It is a cache of reads: a window is only ever taken at the
// position it was read from, and anything unexpected drops what was read.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/array.h"

namespace orvela::textfile {

class ReadAhead {
 public:
  explicit ReadAhead(std::size_t windowSize);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Reads the windows of fd from pos on, one after the other and a few ahead
  // of Take. Whatever was read ahead before is dropped. When the system
  // gives no thread, nothing is read ahead.
  void Start(int fd, std::uint64_t pos);
  // When the next window read ahead starts at pos and was read without an
  // error: waits for its bytes, exchanges them with window's (of the same
  // size) and gives their number in got, fewer than the size only at the end
  // of the file. Otherwise stops reading ahead and returns false.
  bool Take(std::uint64_t pos, CArray<BYTE, BYTE>& window, std::size_t& got);
  // Stops reading ahead and drops what was read; returns once no read is
  // under way, so that the file may be closed.
  void Stop();

 private:
  static constexpr std::size_t kDepth = 4;
  enum SlotState : int { kEmpty, kReading, kReady };
  struct Slot {
    CArray<BYTE, BYTE> bytes;
    std::uint64_t pos = 0;
    std::size_t got = 0;
    bool failed = false;
    std::atomic<int> state{kEmpty};  // written under the lock, read while spinning
  };

  void Run();
  void StopLocked(std::unique_lock<std::mutex>& lock);

  const std::size_t m_windowSize;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Slot m_slots[kDepth];
  std::size_t m_take = 0;     // the slot Take looks at next
  std::size_t m_fill = 0;     // the slot the thread fills next
  std::uint64_t m_fillPos = 0;
  int m_fd = -1;
  bool m_active = false;      // reading ahead
  bool m_atEnd = false;       // a short read or an error: nothing more to read
  bool m_reading = false;     // a read is under way, without the lock
  bool m_quit = false;
  std::thread m_thread;
};

}  // namespace orvela::textfile
