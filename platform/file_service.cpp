#include "platform/file_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

namespace orvela::platform {

namespace {

// A single read or write asks for no more than this, well below SSIZE_MAX.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The errno reported for an entry that exists but is no regular file.
int NotRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ENODEV; }

// A file without events of its own is always ready for reading and writing,
// whatever its access, when polled. One that answers for itself (the
// kernel's log in /proc/kmsg, a trace pipe) is a stream of events dressed as
// a regular file: its reads wait for new data and take away what they
// return, so it is never read.
bool IsEventStream(int fd) {
  struct pollfd p = {};
  p.fd = fd;
  p.events = POLLIN | POLLOUT;
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return false;  // nothing known: an ordinary file
  return (p.revents & POLLOUT) == 0;
}

int OpenFlags(const FileOpenRequest& r) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not block the open
  switch (r.access) {
    case FileAccess::read: flags |= O_RDONLY; break;
    case FileAccess::write: flags |= O_WRONLY; break;
    case FileAccess::readWrite: flags |= O_RDWR; break;
  }
  if (r.create) flags |= O_CREAT;
  return flags;
}

// Takes the whole-file lock. Returns 0, or the errno to fail the open with.
int TakeLock(int fd, FileLock lock) {
  if (lock == FileLock::none) return 0;
  struct flock fl = {};
  fl.l_type = lock == FileLock::exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end of the file, however long it grows
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  int e = errno;
  if (e == EAGAIN || e == EACCES) return EAGAIN;  // someone holds a conflicting lock
  // A file system without such locks: the sharing rules cannot be kept there,
  // but the file can still be used.
  if (e == ENOLCK || e == EOPNOTSUPP || e == EINVAL) return 0;
  return e;
}

// Moves count bytes at offset with op(done, ask, at), a pread or pwrite,
// until all are moved, the system moves nothing more (the end of the file) or
// it fails (error set). Returns the bytes moved.
template <class Op>
std::size_t TransferAt(Op op, std::size_t count, std::uint64_t offset, int& error) {
  error = 0;
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) {
    error = EFBIG;  // beyond any file the system can hold
    return 0;
  }
  std::size_t done = 0;
  while (done < count) {
    std::size_t ask = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    ssize_t r = op(done, ask, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      // A descriptor opened for reading stays non-blocking: "no data now"
      // ends the data for now, as the end of the file does.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      error = errno;
      break;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

}  // namespace

int OpenRegularFile(const std::string& path, const FileOpenRequest& request, int& error) {
  error = 0;
  struct stat st;
  // Refuse what is no regular file before opening it: opening a device can
  // have effects of its own.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = NotRegularError(st.st_mode);
    return kNoFile;
  }
  int fd;
  do {
    fd = open(path.c_str(), OpenFlags(request), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return kNoFile;
  }
  // The entry may have been replaced between the two looks.
  if (fstat(fd, &st) != 0) {
    error = errno;
    close(fd);
    return kNoFile;
  }
  if (!S_ISREG(st.st_mode)) {
    error = NotRegularError(st.st_mode);
    close(fd);
    return kNoFile;
  }
  if (IsEventStream(fd)) {
    error = ENODEV;
    close(fd);
    return kNoFile;
  }
  // Reads never wait (a read-only descriptor keeps O_NONBLOCK); writing has
  // no reason to be cut short, so a descriptor that writes blocks as usual.
  if (request.access != FileAccess::read) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  if (int e = TakeLock(fd, request.lock); e != 0) {
    error = e;
    close(fd);
    return kNoFile;
  }
  // Emptying waits for the lock, so a file that another open protects is
  // never cut short by an open that then fails.
  if (request.truncate && request.access != FileAccess::read && ftruncate(fd, 0) != 0) {
    error = errno;
    close(fd);
    return kNoFile;
  }
  return fd;
}

std::size_t ReadFileAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, int& error) {
  return TransferAt(
      [fd, buffer](std::size_t done, std::size_t ask, off_t at) {
        return pread(fd, static_cast<unsigned char*>(buffer) + done, ask, at);
      },
      count, offset, error);
}

bool WriteFileAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset, int& error) {
  std::size_t done = TransferAt(
      [fd, buffer](std::size_t done, std::size_t ask, off_t at) {
        return pwrite(fd, static_cast<const unsigned char*>(buffer) + done, ask, at);
      },
      count, offset, error);
  if (error == 0 && done < count) error = ENOSPC;  // the system wrote nothing more
  return error == 0;
}

int DuplicateFile(int fd, int& error) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  error = copy < 0 ? errno : 0;
  return copy < 0 ? kNoFile : copy;
}

int ReopenForReading(int fd, bool& separate, int& error) {
  return ReopenForReadingThrough("/proc/self/fd", fd, separate, error);
}

int ReopenForReadingThrough(const std::string& linkFolder, int fd, bool& separate, int& error) {
  separate = false;
  struct stat was;
  // Only a regular file is opened again: opening a device or a FIFO can have
  // effects of its own.
  if (fstat(fd, &was) == 0 && S_ISREG(was.st_mode)) {
    const std::string link = linkFolder + "/" + std::to_string(fd);
    int copy;
    do {
      copy = open(link.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (copy < 0 && errno == EINTR);
    if (copy >= 0) {
      struct stat is;
      if (fstat(copy, &is) == 0 && is.st_dev == was.st_dev && is.st_ino == was.st_ino) {
        separate = true;
        error = 0;
        return copy;
      }
      close(copy);
    }
  }
  return DuplicateFile(fd, error);
}

bool GetFileLength(int fd, std::uint64_t& length, int& error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = errno;
    return false;
  }
  error = 0;
  length = static_cast<std::uint64_t>(st.st_size);
  return true;
}

namespace {

bool VersionOf(const struct stat& st, FileVersion& version) {
  if (!S_ISREG(st.st_mode)) return false;
  version.device = static_cast<std::uint64_t>(st.st_dev);
  version.inode = static_cast<std::uint64_t>(st.st_ino);
  version.length = static_cast<std::uint64_t>(st.st_size);
  version.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  version.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

}  // namespace

bool VersionOfFile(const std::string& path, FileVersion& version) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && VersionOf(st, version);
}

bool VersionOfOpenFile(int fd, FileVersion& version) {
  struct stat st;
  return fstat(fd, &st) == 0 && VersionOf(st, version);
}

bool SetFileLength(int fd, std::uint64_t length, int& error) {
  if (length > static_cast<std::uint64_t>(LLONG_MAX)) {
    error = EFBIG;
    return false;
  }
  int r;
  do {
    r = ftruncate(fd, static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  error = r == 0 ? 0 : errno;
  return r == 0;
}

bool FlushFile(int fd, int& error) {
  error = fsync(fd) == 0 ? 0 : errno;
  return error == 0;
}

bool CloseFile(int fd, int& error) {
  // The descriptor is gone even when close reports an error; never retry.
  error = close(fd) == 0 ? 0 : errno;
  return error == 0 || error == EINTR;
}

bool LookUpPath(const std::string& path, std::uint32_t& attributes) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeNormal;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttributeReadOnly;
  return true;
}

bool PathNamesOpenFile(const std::string& path, int fd) {
  struct stat byPath, byFd;
  if (path.empty() || stat(path.c_str(), &byPath) != 0 || fstat(fd, &byFd) != 0) return false;
  return byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

std::string AbsolutePath(const std::string& path) {
  std::string full;
  if (path.empty() || path[0] != '/') {
    std::vector<char> cwd(256);
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return path;  // no working directory to stand on
      cwd.resize(cwd.size() * 2);
    }
    full = cwd.data();
    full += '/';
  }
  full += path;
  std::string out;
  std::size_t i = 0;
  while (i < full.size()) {
    std::size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string_view part(full.data() + i, j - i);
    if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace orvela::platform
