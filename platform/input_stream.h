// The descriptors behind input that arrives rather than lies in a file:
// standard input taken over for data, a source read on a thread of its own
// that another thread can interrupt, and the unlinked temporary file that
// keeps what arrived.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvela::platform {

// Moves standard input to a descriptor of its own for reading data, and
// gives descriptor 0 the controlling terminal instead (or /dev/null when
// there is none), so that a terminal window system reads its keys from the
// terminal while the data comes from a pipe. Fails, with a sentence in
// error, when standard input is itself a terminal or is closed.
bool DetachStandardInput(std::string& error);
// The data descriptor DetachStandardInput made, once; -1 when there is none.
int TakeDetachedStandardInput();

// $TMPDIR, or /tmp when it is unset or empty.
std::string TemporaryDirectory();
// A new file in dir that no name refers to (it is unlinked at creation, so
// it disappears however the program ends), open for reading and writing.
// Returns the descriptor, or -1 with errno in error.
int CreateUnlinkedFile(const std::string& dir, int& error);
// Asks the file system for room for the bytes from offset on, without
// changing the file's size, so that writes there find their blocks ready.
// False when it will not (no space, or a file system that cannot); writes
// then simply ask as they go.
bool ReserveFileSpace(int fd, std::uint64_t offset, std::uint64_t length);
// Gives the room from offset on back to the file system (the file's size
// stays); what lies there reads as zeros.
void ReleaseFileSpace(int fd, std::uint64_t offset, std::uint64_t length);

// Reads a descriptor that may block (a pipe, a terminal) or not (a file).
class InterruptibleReader {
 public:
  explicit InterruptibleReader(int fd);  // takes the descriptor over
  ~InterruptibleReader();
  InterruptibleReader(const InterruptibleReader&) = delete;
  InterruptibleReader& operator=(const InterruptibleReader&) = delete;

  // Waits for bytes and reads up to count of them. 0 at the end of the
  // input, or with interrupted set once Interrupt was called; error holds the
  // errno of a failure (then 0 is returned).
  std::size_t Read(void* buffer, std::size_t count, bool& interrupted, int& error);
  // From any thread: the waiting Read, and every later one, returns at once.
  void Interrupt();

 private:
  int m_fd;
  int m_wake[2] = {-1, -1};
};

}  // namespace orvela::platform
