#include "platform/input_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvela::platform {

namespace {

int g_detachedInput = -1;
constexpr int kPipeBytes = 1 << 20;

}  // namespace

bool DetachStandardInput(std::string& error) {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) {
    error = "standard input is closed";
    return false;
  }
  if (::isatty(STDIN_FILENO)) {
    error = "standard input is a terminal: give it data through a pipe (command | orvela -) or name a file";
    return false;
  }
  const int data = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (data < 0) {
    error = "standard input cannot be taken over";
    return false;
  }
  int keys = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (keys < 0) keys = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (keys >= 0) {
    ::dup2(keys, STDIN_FILENO);  // dup2 leaves close-on-exec off on the copy
    ::close(keys);
  }
  g_detachedInput = data;
  return true;
}

int TakeDetachedStandardInput() {
  const int fd = g_detachedInput;
  g_detachedInput = -1;
  return fd;
}

std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

int CreateUnlinkedFile(const std::string& dir, int& error) {
  error = 0;
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without anonymous files: a named one, unlinked at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error = errno;
    return -1;
  }
#endif
  std::string pattern = dir + "/orvela-spool-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::unlink(pattern.c_str());
  return fd;
}

bool ReserveFileSpace(int fd, std::uint64_t offset, std::uint64_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0;
}

void ReleaseFileSpace(int fd, std::uint64_t offset, std::uint64_t length) {
  // Some file systems punch no hole beyond the end of the file, but give
  // up what lies there when it is cut to its own size.
  ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  struct stat st;
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= offset) {
    [[maybe_unused]] const int ignored = ::ftruncate(fd, st.st_size);
  }
}

InterruptibleReader::InterruptibleReader(int fd) : m_fd(fd) {
  if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
  // A pipe that holds more lets the writer run on while this side copies;
  // a limit lower than asked for leaves it as it is.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

InterruptibleReader::~InterruptibleReader() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_wake[0] >= 0) ::close(m_wake[0]);
  if (m_wake[1] >= 0) ::close(m_wake[1]);
}

std::size_t InterruptibleReader::Read(void* buffer, std::size_t count, bool& interrupted, int& error) {
  interrupted = false;
  error = 0;
  for (;;) {
    struct pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    const int n = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return 0;
    }
    if (m_wake[0] >= 0 && (fds[1].revents & POLLIN) != 0) {
      interrupted = true;  // the byte stays in the pipe: every later call returns too
      return 0;
    }
    const ssize_t got = ::read(m_fd, buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    error = errno;
    return 0;
  }
}

void InterruptibleReader::Interrupt() {
  if (m_wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake[1], &byte, 1);
  }
}

}  // namespace orvela::platform
