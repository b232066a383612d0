// Input that arrives rather than lies in a file (standard input, or the text
// a compressed file holds) is copied into a spool: an unlinked temporary
// file, which the viewer reads as a file that grows. One thread of its own
// reads (or decodes) the input into buffers, another writes them to the
// spool, so that the two overlap; both block every signal. What is written
// becomes visible to readers a whole line at a time, until the input stops;
// then all of it.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "textfile/compression_format.h"

namespace orvela::platform {
class InterruptibleReader;
}

namespace orvela::textfile {

class InputSpool {
 public:
  struct Options {
    CompressionFormat format = CompressionFormat::none;  // none: copied as it is
    std::uint64_t maxBytes = 0;                           // 0: no limit of its own
    std::string directory;                                // where the spool is made
  };

  // Why reading stopped.
  enum class StopReason {
    reading,    // not yet: input may still arrive
    ended,      // the input ended, every byte of it is in the spool
    damaged,    // compressed data that cannot be decoded beyond sourceOffset
    cutShort,   // compressed data that ends in the middle of a stream
    noSpace,    // the spool cannot grow (no space, a quota, a file size limit)
    limit,      // the spool reached Options::maxBytes
    readFailed, // the system reported an error reading the input
    stopped,    // Stop was called
  };

  struct Status {
    StopReason stop = StopReason::reading;
    std::uint64_t spooled = 0;       // bytes in the spool
    std::uint64_t sourceOffset = 0;  // bytes of the input taken in
    int error = 0;                   // errno of noSpace and readFailed
    std::string detail;              // the decoder's words, for damaged
  };

  // Starts copying (or decoding) the source descriptor, which it takes
  // over, into a new spool in options.directory. Null with errno in error
  // when the spool cannot be made; the source is closed then.
  static std::unique_ptr<InputSpool> Start(int sourceFd, const Options& options, int& error);
  ~InputSpool();
  InputSpool(const InputSpool&) = delete;
  InputSpool& operator=(const InputSpool&) = delete;

  // The spool's descriptor, for reading; it stays open as long as the spool.
  int Descriptor() const { return m_spoolFd; }
  // Readers see the spool's bytes up to here: whole lines while the input
  // goes on, everything once it stopped. Never less than before.
  std::uint64_t VisibleEnd() const { return m_visibleEnd.load(std::memory_order_acquire); }
  bool Stopped() const { return m_stopped.load(std::memory_order_acquire); }
  Status CurrentStatus() const;
  CompressionFormat Format() const { return m_options.format; }
  const std::string& Directory() const { return m_options.directory; }
  std::uint64_t MaxBytes() const { return m_options.maxBytes; }
  // Waits until VisibleEnd() passes beyond, reading stops, or deadline.
  // True when there is more to read than beyond.
  bool WaitBeyond(std::uint64_t beyond, std::chrono::steady_clock::time_point deadline) const;
  // Stops reading; what was read stays. Returns once both threads have ended.
  void Stop();

 private:
  // Bytes on their way from the reading thread to the writing one.
  struct Chunk {
    std::vector<unsigned char> bytes;  // its capacity
    std::size_t size = 0;              // filled
    std::uint64_t taken = 0;           // input bytes taken in by then
  };
  // The reading thread's last word: why it stopped.
  struct Ending {
    StopReason why = StopReason::reading;
    int error = 0;
    std::string detail;
    std::uint64_t sourceOffset = 0;  // for damaged: where the damage lies
  };

  InputSpool(int spoolFd, int sourceFd, const Options& options);
  // The reading thread.
  void Run();
  void Copy();
  void Decode();
  // An empty chunk to fill; null once writing has failed (reading must stop).
  std::unique_ptr<Chunk> TakeEmpty();
  // Hands a filled chunk to the writer (an empty one goes back to the pool).
  void Hand(std::unique_ptr<Chunk> chunk);
  // Reading stopped: the writer finishes with this once all is written.
  // sourceOffset counts for damaged only; otherwise all input taken in does.
  void End(StopReason why, int error = 0, std::string detail = {}, std::uint64_t sourceOffset = 0);
  // The writing thread.
  void Write();
  // Appends bytes to the spool, within the limit; false once reading must
  // stop (the reason is then recorded).
  bool Append(const unsigned char* bytes, std::size_t count);
  void Publish(std::uint64_t taken);
  // Records why reading stopped and makes every byte written visible;
  // sourceOffset is where damage lies, else how much input was taken in at
  // least.
  void Finish(StopReason why, int error = 0, std::string detail = {}, std::uint64_t sourceOffset = 0);

  const int m_spoolFd;
  const Options m_options;
  std::unique_ptr<platform::InterruptibleReader> m_source;
  std::atomic<std::uint64_t> m_visibleEnd{0};
  std::atomic<bool> m_stopped{false};
  std::atomic<bool> m_quit{false};

  // Written by the reading thread alone.
  std::uint64_t m_taken = 0;    // input bytes taken in

  // Between the two threads.
  std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;
  std::deque<std::unique_ptr<Chunk>> m_full, m_empty;
  bool m_ended = false;
  Ending m_ending;
  bool m_writeFailed = false;

  // Written by the writing thread alone.
  std::uint64_t m_written = 0;
  std::uint64_t m_lineEnd = 0;  // just behind the last whole line written
  unsigned char m_first[2] = {0, 0};
  bool m_lastByteLf = false;    // UTF-16: the byte before m_written was 0A at an even offset
  std::uint64_t m_reserved = 0; // the file system holds room up to here
  bool m_reserving = true;      // until the file system refuses once

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_grew;
  Status m_status;
  std::thread m_writer;
  std::thread m_thread;
};

const char* StopName(InputSpool::StopReason stop);

}  // namespace orvela::textfile
