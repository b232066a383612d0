#include "textfile/input_spool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_service.h"
#include "platform/input_stream.h"
#include "platform/thread_signals.h"
#include "textfile/encoding_probe.h"

namespace orvela::textfile {

namespace {

// Bytes moved at a time from the input, and from the decoder to the spool.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// Written at most at once, so that a spool that cannot grow loses little of
// a piece that did not fit.
constexpr std::size_t kWriteBytes = std::size_t{64} << 10;
// A line that grows beyond this while the input goes on is shown in part:
// whatever arrives later of it is taken as a line of its own.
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
    spool->m_thread = std::thread([s = spool.get()] { s->Run(); });
  } catch (const std::system_error& e) {
    error = e.code().value();
    return nullptr;
  }
  return spool;
}

InputSpool::InputSpool(int spoolFd, int sourceFd, const Options& options)
    : m_spoolFd(spoolFd), m_options(options), m_source(std::make_unique<platform::InterruptibleReader>(sourceFd)) {}

InputSpool::~InputSpool() {
  Stop();
  int ignored = 0;
  platform::CloseFile(m_spoolFd, ignored);
}

void InputSpool::Stop() {
  m_quit.store(true, std::memory_order_release);
  m_source->Interrupt();
  if (m_thread.joinable()) m_thread.join();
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
  if (m_options.format == CompressionFormat::none)
    Copy();
  else
    Decode();
}

void InputSpool::Copy() {
  std::vector<unsigned char> buffer(kBufferBytes);
  for (;;) {
    bool interrupted = false;
    int error = 0;
    const std::size_t got = m_source->Read(buffer.data(), buffer.size(), interrupted, error);
    if (interrupted) return Finish(StopReason::stopped);
    if (error != 0) return Finish(StopReason::readFailed, error);
    if (got == 0) return Finish(StopReason::ended);
    m_taken += got;
    if (!Append(buffer.data(), got)) return;
    Publish();
  }
}

void InputSpool::Decode() {
  std::unique_ptr<StreamDecoder> decoder = MakeStreamDecoder(m_options.format);
  if (!decoder) return Finish(StopReason::damaged, 0, "the decoder cannot start");
  std::vector<unsigned char> in(kBufferBytes), out(kBufferBytes);
  std::size_t inPos = 0, inLen = 0;
  bool inputEnded = false;
  // Appends input behind what is left; false when reading must stop.
  auto readMore = [&]() {
    if (inPos > 0) {
      std::memmove(in.data(), in.data() + inPos, inLen - inPos);
      inLen -= inPos;
      inPos = 0;
    }
    bool interrupted = false;
    int error = 0;
    const std::size_t got = m_source->Read(in.data() + inLen, in.size() - inLen, interrupted, error);
    if (interrupted) {
      Finish(StopReason::stopped);
      return false;
    }
    if (error != 0) {
      Finish(StopReason::readFailed, error);
      return false;
    }
    if (got == 0) inputEnded = true;
    inLen += got;
    m_taken += got;
    return true;
  };
  for (;;) {
    if (m_quit.load(std::memory_order_acquire)) return Finish(StopReason::stopped);
    if (inPos == inLen && !inputEnded && !readMore()) return;
    const StreamDecoder::Step step =
        decoder->Decode(in.data() + inPos, inLen - inPos, out.data(), out.size(), inputEnded);
    inPos += step.consumed;
    if (step.produced > 0 && !Append(out.data(), step.produced)) return;
    if (!step.damage.empty()) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_status.sourceOffset = m_taken - (inLen - inPos);
    }
    if (!step.damage.empty()) return Finish(StopReason::damaged, 0, step.damage);
    if (step.produced > 0) Publish();
    if (step.consumed == 0 && step.produced == 0) {
      if (inputEnded) return Finish(step.complete ? StopReason::ended : StopReason::cutShort);
      // The decoder wants more than is left before it can go on.
      if (inLen - inPos == in.size()) return Finish(StopReason::damaged, 0, "cannot be decoded");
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

void InputSpool::Publish() {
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
  m_status.sourceOffset = std::max(m_status.sourceOffset, m_taken);
  if (visible > m_visibleEnd.load(std::memory_order_relaxed)) {
    m_visibleEnd.store(visible, std::memory_order_release);
    m_grew.notify_all();
  }
}

void InputSpool::Finish(StopReason why, int error, std::string detail) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_status.stop = why;
  m_status.error = error;
  m_status.detail = std::move(detail);
  m_status.spooled = m_written;
  if (why != StopReason::damaged) m_status.sourceOffset = m_taken;
  m_visibleEnd.store(std::max(m_written, m_visibleEnd.load(std::memory_order_relaxed)), std::memory_order_release);
  m_stopped.store(true, std::memory_order_release);
  m_grew.notify_all();
}

}  // namespace orvela::textfile
