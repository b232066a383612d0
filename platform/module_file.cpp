/*
 * Finds the executable's path and reads files whole, giving a reason for each refusal. The path is
 * the override when one is set, else it is asked of the system on each call. A file's type and
 * size are checked on the open descriptor, so what is checked is what is read, and the limit is
 * applied again as bytes arrive.
 */
#include "platform/module_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvela::platform {

namespace {
std::string& ExecutablePathOverride() {
  static std::string path;
  return path;
}
}  // namespace

void OverrideExecutableFilePath(const std::string& path) { ExecutablePathOverride() = path; }

std::string ExecutableFilePath() {
  if (!ExecutablePathOverride().empty()) return ExecutablePathOverride();
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete and is asked for again with twice the room.
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

namespace {

bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                     std::string* why) {
  out.clear();
  // Non-blocking, so that a FIFO in the module's place cannot stall start-up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Refuse(why, std::strerror(errno));
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) {
    Refuse(why, std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    Refuse(why, "not a regular file");
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    Refuse(why, "file too large");
  } else {
    // Read up to one byte past the limit, so a file that grew is noticed.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    ok = true;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = Refuse(why, std::strerror(errno));
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (got > maxBytes) {
        ok = Refuse(why, "file too large");
        break;
      }
      // The size from fstat is only a first guess: a file that reports 0 starts with a 1-byte
      // buffer, which grows to 4097 once that byte is read. Only a read of 0 bytes ends the loop
      // well.
      if (got == out.size()) out.resize(out.size() + 4096);
    }
    out.resize(ok ? got : 0);
  }
  ::close(fd);
  return ok;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace orvela::platform
