#include "textfile/input_spool.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_service.h"
#include "platform/input_stream.h"
#include "platform/thread_signals.h"
#include "textfile/encoding_probe.h"

namespace orvela::textfile {

namespace {

// Compressed input read at a time.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// The chunks the reading thread fills while the writing one writes them.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kChunks = 4;
// The first text decoded goes to the writer once this much is there, so
// that the first screen need not wait for a whole chunk.
constexpr std::size_t kFirstHandBytes = std::size_t{64} << 10;
// Written at most at once, so that a spool that cannot grow loses little of
// a piece that did not fit.
constexpr std::size_t kWriteBytes = std::size_t{64} << 10;
// Room asked of the file system ahead of the writes, at a time: a file
// system that allocates its blocks as writes come (ext4) writes into room
// held ready about a fifth faster.
constexpr std::uint64_t kReserveBytes = std::uint64_t{64} << 20;
// A line that grows beyond this while the input goes on is shown in part,
// as a file's last line without its line end is; the index reads it on from
// its last piece once more of it is shown.
constexpr std::uint64_t kHeldLineBytes = std::uint64_t{1} << 20;

}  // namespace

const char* StopName(InputSpool::StopReason stop) {
  switch (stop) {
    case InputSpool::StopReason::reading: return "reading";
    case InputSpool::StopReason::ended: return "ended";
    case InputSpool::StopReason::damaged: return "damaged";
    case InputSpool::StopReason::cutShort: return "cut short";
    case InputSpool::StopReason::noSpace: return "no space";
    case InputSpool::StopReason::limit: return "limit";
    case InputSpool::StopReason::readFailed: return "read failed";
    case InputSpool::StopReason::stopped: return "stopped";
  }
  return "";
}

std::unique_ptr<InputSpool> InputSpool::Start(int sourceFd, const Options& options, int& error) {
  const int spoolFd = platform::CreateUnlinkedFile(options.directory, error);
  if (spoolFd < 0) {
    int ignored = 0;
    platform::CloseFile(sourceFd, ignored);
    return nullptr;
  }
  std::unique_ptr<InputSpool> spool(new InputSpool(spoolFd, sourceFd, options));
  try {
    spool->m_writer = std::thread([s = spool.get()] { s->Write(); });
  } catch (const std::system_error& e) {
    error = e.code().value();
    return nullptr;
  }
  try {
    spool->m_thread = std::thread([s = spool.get()] { s->Run(); });
  } catch (const std::system_error& e) {
    error = e.code().value();
    spool->End(StopReason::stopped);  // so that the writer ends
    return nullptr;
  }
  return spool;
}

InputSpool::InputSpool(int spoolFd, int sourceFd, const Options& options)
    : m_spoolFd(spoolFd), m_options(options), m_source(std::make_unique<platform::InterruptibleReader>(sourceFd)) {
  for (std::size_t i = 0; i < kChunks; ++i) {
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes.resize(kChunkBytes);
    m_empty.push_back(std::move(chunk));
  }
}

InputSpool::~InputSpool() {
  Stop();
  int ignored = 0;
  platform::CloseFile(m_spoolFd, ignored);
}

void InputSpool::Stop() {
  m_quit.store(true, std::memory_order_release);
  m_source->Interrupt();
  if (m_thread.joinable()) m_thread.join();
  // The reading thread's last word lets the writer end.
  if (m_writer.joinable()) m_writer.join();
}

InputSpool::Status InputSpool::CurrentStatus() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_status;
}

bool InputSpool::WaitBeyond(std::uint64_t beyond, std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_grew.wait_until(lock, deadline, [&] { return VisibleEnd() > beyond || Stopped(); });
  return VisibleEnd() > beyond;
}

void InputSpool::Run() {
  platform::BlockSignalsOnThisThread();
  ::pthread_setname_np(::pthread_self(), "spool reader");  // for ps and profilers
  if (m_options.format == CompressionFormat::none)
    Copy();
  else
    Decode();
}

std::unique_ptr<InputSpool::Chunk> InputSpool::TakeEmpty() {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  m_queueChanged.wait(lock, [&] { return !m_empty.empty() || m_writeFailed; });
  if (m_writeFailed) return nullptr;
  std::unique_ptr<Chunk> chunk = std::move(m_empty.front());
  m_empty.pop_front();
  chunk->size = 0;
  return chunk;
}

void InputSpool::Hand(std::unique_ptr<Chunk> chunk) {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    (chunk->size > 0 ? m_full : m_empty).push_back(std::move(chunk));
  }
  m_queueChanged.notify_all();
}

void InputSpool::End(StopReason why, int error, std::string detail, std::uint64_t sourceOffset) {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_ended = true;
    // All the input taken in, unless it is where damage lies.
    m_ending = Ending{why, error, std::move(detail), why == StopReason::damaged ? sourceOffset : m_taken};
  }
  m_queueChanged.notify_all();
}

void InputSpool::Write() {
  platform::BlockSignalsOnThisThread();
  ::pthread_setname_np(::pthread_self(), "spool writer");
  bool failed = false;
  std::unique_lock<std::mutex> lock(m_queueMutex);
  for (;;) {
    m_queueChanged.wait(lock, [&] { return !m_full.empty() || m_ended; });
    if (m_full.empty()) break;  // ended, and everything before it is written
    std::unique_ptr<Chunk> chunk = std::move(m_full.front());
    m_full.pop_front();
    lock.unlock();
    if (!failed) {
      if (Append(chunk->bytes.data(), chunk->size)) {
        Publish(chunk->taken);
      } else {
        // Reading must stop: the reading thread finds no empty chunk, or
        // its wait for input ends.
        failed = true;
        m_source->Interrupt();
      }
    }
    lock.lock();
    m_empty.push_back(std::move(chunk));
    if (failed) m_writeFailed = true;
    m_queueChanged.notify_all();
  }
  const Ending ending = m_ending;
  lock.unlock();
  if (!failed) Finish(ending.why, ending.error, ending.detail, ending.sourceOffset);
}

void InputSpool::Copy() {
  for (;;) {
    std::unique_ptr<Chunk> chunk = TakeEmpty();
    if (!chunk) return End(StopReason::stopped);
    bool interrupted = false;
    int error = 0;
    const std::size_t got = m_source->Read(chunk->bytes.data(), chunk->bytes.size(), interrupted, error);
    if (interrupted) return End(StopReason::stopped);
    if (error != 0) return End(StopReason::readFailed, error);
    if (got == 0) return End(StopReason::ended);
    m_taken += got;
    chunk->size = got;
    chunk->taken = m_taken;
    Hand(std::move(chunk));
  }
}

void InputSpool::Decode() {
  std::unique_ptr<StreamDecoder> decoder = MakeStreamDecoder(m_options.format);
  if (!decoder) return End(StopReason::damaged, 0, "the decoder cannot start");
  std::vector<unsigned char> in(kBufferBytes);
  std::size_t inPos = 0, inLen = 0;
  bool inputEnded = false;
  std::unique_ptr<Chunk> out = TakeEmpty();
  if (!out) return End(StopReason::stopped);
  // The first text goes to the writer early, for the first screen; then
  // whole chunks.
  std::size_t handAt = std::min(kFirstHandBytes, out->bytes.size());
  // Hands what was decoded to the writer and takes an empty chunk; false
  // when reading must stop.
  auto handOut = [&]() {
    if (out->size == 0) return true;
    handAt = out->bytes.size();
    out->taken = m_taken;
    Hand(std::move(out));
    out = TakeEmpty();
    return out != nullptr;
  };
  // Appends input behind what is left; false when reading must stop. What
  // was decoded goes to the writer first, since the read may wait.
  auto readMore = [&]() {
    if (!handOut()) {
      End(StopReason::stopped);
      return false;
    }
    if (inPos > 0) {
      std::memmove(in.data(), in.data() + inPos, inLen - inPos);
      inLen -= inPos;
      inPos = 0;
    }
    bool interrupted = false;
    int error = 0;
    const std::size_t got = m_source->Read(in.data() + inLen, in.size() - inLen, interrupted, error);
    if (interrupted) {
      End(StopReason::stopped);
      return false;
    }
    if (error != 0) {
      End(StopReason::readFailed, error);
      return false;
    }
    if (got == 0) inputEnded = true;
    inLen += got;
    m_taken += got;
    return true;
  };
  // The decoded bytes before an ending go to the writer ahead of it.
  auto end = [&](StopReason why, std::string detail = {}, std::uint64_t sourceOffset = 0) {
    if (out) {
      out->taken = m_taken;
      Hand(std::move(out));
    }
    End(why, 0, std::move(detail), sourceOffset);
  };
  for (;;) {
    if (m_quit.load(std::memory_order_acquire)) return end(StopReason::stopped);
    if (inPos == inLen && !inputEnded && !readMore()) return;
    const StreamDecoder::Step step =
        decoder->Decode(in.data() + inPos, inLen - inPos, out->bytes.data() + out->size, handAt - out->size, inputEnded);
    inPos += step.consumed;
    out->size += step.produced;
    if (!step.damage.empty()) return end(StopReason::damaged, step.damage, m_taken - (inLen - inPos));
    if (out->size == handAt && !handOut()) return End(StopReason::stopped);
    if (step.consumed == 0 && step.produced == 0) {
      if (inputEnded) return end(step.complete ? StopReason::ended : StopReason::cutShort);
      // The decoder wants more than is left before it can go on.
      if (inLen - inPos == in.size()) return end(StopReason::damaged, "cannot be decoded", m_taken - (inLen - inPos));
      if (!readMore()) return;
    }
  }
}

bool InputSpool::Append(const unsigned char* bytes, std::size_t count) {
  bool overLimit = false;
  if (m_options.maxBytes != 0 && count > m_options.maxBytes - std::min(m_written, m_options.maxBytes)) {
    count = static_cast<std::size_t>(m_options.maxBytes - std::min(m_written, m_options.maxBytes));
    overLimit = true;
  }
  const std::uint64_t start = m_written;
  if (m_reserving && m_written + count > m_reserved) {
    // Never beyond the limit; refused once, never asked again.
    std::uint64_t length = kReserveBytes;
    if (m_options.maxBytes != 0) length = std::min(length, m_options.maxBytes - std::min(m_reserved, m_options.maxBytes));
    if (length > 0 && platform::ReserveFileSpace(m_spoolFd, m_reserved, length))
      m_reserved += length;
    else
      m_reserving = false;
  }
  std::size_t done = 0;
  while (done < count) {
    const std::size_t piece = std::min(count - done, kWriteBytes);
    int error = 0;
    if (!platform::WriteFileAt(m_spoolFd, bytes + done, piece, m_written, error)) {
      Finish(StopReason::noSpace, error);
      return false;
    }
    for (std::size_t i = 0; i < piece && m_written + i < 2; ++i) m_first[m_written + i] = bytes[done + i];
    m_written += piece;
    done += piece;
  }
  if (m_written >= 2 && count > 0) {
    // The end of the last whole line among the new bytes.
    const EncodingProbe probe = RecogniseEncoding(m_first, 2);
    if (!probe.unicode) {
      if (const void* lf = ::memrchr(bytes, '\n', count); lf != nullptr)
        m_lineEnd = start + static_cast<std::uint64_t>(static_cast<const unsigned char*>(lf) - bytes) + 1;
    } else {
      if (m_lastByteLf && bytes[0] == 0) m_lineEnd = start + 1;
      for (std::size_t k = count; k-- > 0;) {
        const std::uint64_t at = start + k;
        if ((at & 1) == 0 && bytes[k] == 0x0A && k + 1 < count && bytes[k + 1] == 0) {
          m_lineEnd = std::max(m_lineEnd, at + 2);
          break;
        }
      }
      m_lastByteLf = ((m_written - 1) & 1) == 0 && bytes[count - 1] == 0x0A;
    }
  }
  if (overLimit) {
    Finish(StopReason::limit);
    return false;
  }
  return true;
}

void InputSpool::Publish(std::uint64_t taken) {
  std::uint64_t visible = 0;
  if (m_written >= 2) {
    visible = m_lineEnd;
    if (m_written - m_lineEnd >= kHeldLineBytes) {
      visible = m_written;
      if (RecogniseEncoding(m_first, 2).unicode) visible &= ~std::uint64_t{1};
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_status.spooled = m_written;
  m_status.sourceOffset = std::max(m_status.sourceOffset, taken);
  if (visible > m_visibleEnd.load(std::memory_order_relaxed)) {
    m_visibleEnd.store(visible, std::memory_order_release);
    m_grew.notify_all();
  }
}

void InputSpool::Finish(StopReason why, int error, std::string detail, std::uint64_t sourceOffset) {
  // Nothing more is written: the room held beyond the data goes back.
  if (m_reserved > m_written) platform::ReleaseFileSpace(m_spoolFd, m_written, m_reserved - m_written);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_status.stop = why;
  m_status.error = error;
  m_status.detail = std::move(detail);
  m_status.spooled = m_written;
  m_status.sourceOffset = why == StopReason::damaged ? sourceOffset : std::max(m_status.sourceOffset, sourceOffset);
  m_visibleEnd.store(std::max(m_written, m_visibleEnd.load(std::memory_order_relaxed)), std::memory_order_release);
  m_stopped.store(true, std::memory_order_release);
  m_grew.notify_all();
}

}  // namespace orvela::textfile
