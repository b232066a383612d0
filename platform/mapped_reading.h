// Reading a regular file through a mapping of the system's cache instead of
// copying it. A mapped file that is cut short (or whose disk fails) while it
// is read raises SIGBUS where the scan touches a page it no longer holds; a
// scan run through RunGuarded ends there instead, and the caller reads the
// file the ordinary way, which sees the file as it is now. A SIGBUS that no
// guarded scan of this thread caused is left to whatever took it before.
#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace orvela::platform {

// The granularity of mappings: offsets are multiples of it.
std::size_t MappingPageSize();

// A read-only shared mapping of part of a regular file.
class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping() { Unmap(); }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // Maps length bytes of fd from offset (a multiple of MappingPageSize());
  // false, with nothing mapped, when the system refuses. Also puts the
  // SIGBUS handler in place, if another took its place since.
  bool Map(int fd, std::uint64_t offset, std::size_t length);
  void Unmap();
  bool Mapped() const { return m_data != nullptr; }
  const unsigned char* Data() const { return m_data; }
  std::uint64_t Offset() const { return m_offset; }
  std::size_t Length() const { return m_length; }
  // The bytes a guarded scan may touch: the mapped pages, the last one whole.
  std::size_t PageSpan() const { return m_span; }
  // Whether pos lies among the mapped bytes.
  bool Covers(std::uint64_t pos) const { return m_data != nullptr && pos >= m_offset && pos - m_offset < m_length; }

 private:
  unsigned char* m_data = nullptr;
  std::uint64_t m_offset = 0;
  std::size_t m_length = 0;
  std::size_t m_span = 0;
};

// Runs scan(context) on this thread with a SIGBUS caused by touching
// [begin, begin + length) caught: true when scan ran to its end, false when
// such a fault cut it short (what it wrote so far is then incomplete; it may
// note in context how far it got). SIGBUS reaches the thread while scan runs
// even where it blocked signals (BlockSignalsOnThisThread). scan must take no
// lock and allocate nothing, and own nothing that needs destroying: it may
// be left at any instruction that reads the range. In the common case this
// makes no call to the system.
bool RunGuarded(const void* begin, std::size_t length, void (*scan)(void*), void* context);

// For a handler of SIGBUS installed by someone else with SA_SIGINFO (it may
// have replaced this one), given the handler's three arguments: when the
// signal is a fault inside a range that a RunGuarded of this thread guards,
// ends that scan and does not return. Otherwise returns at once.
// Async-signal-safe.
void RecoverGuardedFault(int sig, const siginfo_t* info, void* ucontext);

}  // namespace orvela::platform
