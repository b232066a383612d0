// Loaded with LD_PRELOAD into the viewer by the read-error tests: reads of
// one named file fail on demand, as a disk that reports EIO does. The
// environment says which file and when:
//   ORVELA_TEST_FAIL_FILE    the file, matched by the end of its path
//   ORVELA_TEST_FAIL_AFTER   reads of it that succeed before they fail (0)
//   ORVELA_TEST_FAIL_SWITCH  a path: reads fail only while it exists (instead)
//   ORVELA_TEST_FAIL_FROM    a byte offset: only reads that reach it fail, as
//                            on a disk with a bad area there (instead)
//   ORVELA_TEST_FAIL_ERRNO   EIO (the default) or EAGAIN ("no data now")
//   ORVELA_TEST_POLL_EVENTS  set: the file polls as a stream of events
//                            (readable, never writable), as /proc/kmsg does
// The target is never mapped (mmap fails with ENODEV, as on a file system
// that cannot map), so that every byte of it comes through these reads.
// Or reads are held up, as on a disk that stalls (the display tests make the
// first pass long with it); with only these set, no read fails:
//   ORVELA_TEST_HOLD_FROM    a byte offset: reads that start at it or beyond
//   ORVELA_TEST_HOLD_TO      (and before this one, when set)
//   ORVELA_TEST_HOLD_WHILE   a path: ... wait while it exists
#include <dlfcn.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using PollFn = int (*)(struct pollfd*, nfds_t, int);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

bool IsTarget(int fd) {
  const char* want = Env("ORVELA_TEST_FAIL_FILE");
  if (!want) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  const std::size_t have = static_cast<std::size_t>(n), length = std::strlen(want);
  return have >= length && std::strcmp(path + have - length, want) == 0;
}

std::atomic<long> g_reads{0};

void HoldUp(off_t offset) {
  const char* from = Env("ORVELA_TEST_HOLD_FROM");
  const char* gate = Env("ORVELA_TEST_HOLD_WHILE");
  const char* to = Env("ORVELA_TEST_HOLD_TO");
  const unsigned long long at = static_cast<unsigned long long>(offset);
  if (!from || !gate || at < std::strtoull(from, nullptr, 10) || (to && at >= std::strtoull(to, nullptr, 10))) return;
  struct stat st;
  while (::stat(gate, &st) == 0) ::usleep(2000);
}

// Whether this read of the target fails.
bool Fails(std::size_t count, off_t offset) {
  if (Env("ORVELA_TEST_HOLD_FROM") && !Env("ORVELA_TEST_FAIL_FROM") && !Env("ORVELA_TEST_FAIL_SWITCH") &&
      !Env("ORVELA_TEST_FAIL_AFTER"))
    return false;
  if (const char* from = Env("ORVELA_TEST_FAIL_FROM"))
    return static_cast<unsigned long long>(offset) + count > std::strtoull(from, nullptr, 10);
  if (const char* sw = Env("ORVELA_TEST_FAIL_SWITCH")) {
    struct stat st;
    return ::stat(sw, &st) == 0;
  }
  const char* after = Env("ORVELA_TEST_FAIL_AFTER");
  const long allowed = after ? std::atol(after) : 0;
  return g_reads.fetch_add(1) >= allowed;
}

int FailErrno() {
  const char* e = Env("ORVELA_TEST_FAIL_ERRNO");
  return e && std::strcmp(e, "EAGAIN") == 0 ? EAGAIN : EIO;
}

ssize_t Pread(const char* name, int fd, void* buf, size_t count, off_t offset) {
  static std::atomic<PreadFn> real{nullptr};
  PreadFn fn = real.load();
  if (!fn) {
    fn = reinterpret_cast<PreadFn>(::dlsym(RTLD_NEXT, name));
    real.store(fn);
  }
  if (IsTarget(fd)) HoldUp(offset);
  if (IsTarget(fd) && Fails(count, offset)) {
    errno = FailErrno();
    return -1;
  }
  return fn(fd, buf, count, offset);
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buf, size_t count, off_t offset) { return Pread("pread", fd, buf, count, offset); }
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  return Pread("pread64", fd, buf, count, offset);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  static std::atomic<MmapFn> real{nullptr};
  MmapFn fn = real.load();
  if (!fn) {
    fn = reinterpret_cast<MmapFn>(::dlsym(RTLD_NEXT, "mmap"));
    real.store(fn);
  }
  if (fd >= 0 && IsTarget(fd)) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  return fn(addr, length, prot, flags, fd, offset);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return mmap(addr, length, prot, flags, fd, offset);
}

int poll(struct pollfd* fds, nfds_t nfds, int timeout) {
  static std::atomic<PollFn> real{nullptr};
  PollFn fn = real.load();
  if (!fn) {
    fn = reinterpret_cast<PollFn>(::dlsym(RTLD_NEXT, "poll"));
    real.store(fn);
  }
  int r = fn(fds, nfds, timeout);
  if (r >= 0 && Env("ORVELA_TEST_POLL_EVENTS")) {
    for (nfds_t i = 0; i < nfds; ++i) {
      if (!IsTarget(fds[i].fd)) continue;
      if (fds[i].revents != 0) --r;
      fds[i].revents = static_cast<short>(fds[i].events & POLLIN);
      if (fds[i].revents != 0) ++r;
    }
  }
  return r;
}

}  // extern "C"
