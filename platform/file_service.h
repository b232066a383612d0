// Files for the framework's CFile: open with access, creation and sharing
// rules, positioned reads and writes, length, flush and close. Descriptors are
// plain POSIX descriptors; every failure is reported as an errno value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvela::platform {

enum class FileAccess { read, write, readWrite };

// Sharing is advisory: open-file-description locks on the whole file, which
// only cooperating programs (every open made through this service) honour.
enum class FileLock {
  none,       // others may read and write
  shared,     // others may read; fails while someone holds an exclusive lock
  exclusive,  // fails while anyone else holds a lock of either kind
};

struct FileOpenRequest {
  FileAccess access = FileAccess::read;
  bool create = false;    // create the file when it is missing
  bool truncate = false;  // empty an existing file; done only after the lock is held
  FileLock lock = FileLock::none;
};

inline constexpr int kNoFile = -1;

// Opens a regular file (symbolic links followed). Directories, FIFOs, sockets
// and devices are refused without being read, and so is a regular file that
// is a stream of events (it polls as not ready for writing, as /proc/kmsg
// does): reading it would wait and take data away. Returns the descriptor,
// or kNoFile with the reason in error (EAGAIN for a conflicting lock,
// ENODEV for what is not an ordinary file). A descriptor opened for reading
// only is non-blocking.
int OpenRegularFile(const std::string& path, const FileOpenRequest& request, int& error);

// Reads up to count bytes at offset; fewer only at the end of the file, or
// where the system has no data now for a non-blocking descriptor (which ends
// the data for now, as the end of the file does). Returns the number read;
// error is 0 unless the system reported a failure.
std::size_t ReadFileAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, int& error);

// Writes all count bytes at offset; returns false with error set otherwise.
bool WriteFileAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset, int& error);

// A second descriptor for the same open file (close-on-exec), or kNoFile
// with the reason in error.
int DuplicateFile(int fd, int& error);

// A second descriptor for reading the regular file open as fd, with an open
// file description of its own (its own offset, flags and read-ahead by the
// system), read-only, non-blocking and close-on-exec. The file is opened again
// through fd itself (/proc/self/fd/N), never by its name, which may name
// another file by now, and the result is kept only when it is the same device
// and inode. Where that fails, or fd is no regular file, gives DuplicateFile's
// descriptor instead (the same description); `separate` tells which it gave.
// kNoFile with the reason in error when neither can be had.
int ReopenForReading(int fd, bool& separate, int& error);
// The same through another folder of descriptors' links, for the tests.
int ReopenForReadingThrough(const std::string& linkFolder, int fd, bool& separate, int& error);

bool GetFileLength(int fd, std::uint64_t& length, int& error);
bool SetFileLength(int fd, std::uint64_t length, int& error);
bool FlushFile(int fd, int& error);
bool CloseFile(int fd, int& error);

// The directory entry a path names, as a directory search reports it.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeNormal = 0x80;

// True when the path names an existing entry (symbolic links followed); its
// attributes then hold kAttributeDirectory for a directory. The name is taken
// literally: there are no wildcards.
bool LookUpPath(const std::string& path, std::uint32_t& attributes);

// Whether the path still names the file open as fd (the same device and
// inode), so a file replaced by a rename, or removed, is told apart.
bool PathNamesOpenFile(const std::string& path, int fd);

// What tells one state of a regular file from another: which file it is, its
// length, and when its data and its entry last changed.
struct FileVersion {
  std::uint64_t device = 0, inode = 0, length = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileVersion&) const = default;
};
// The version of the regular file a path names (links followed), or of the
// file open as fd; false for anything else.
bool VersionOfFile(const std::string& path, FileVersion& version);
bool VersionOfOpenFile(int fd, FileVersion& version);

// The absolute form of a path, made against the working directory and cleaned
// of "." components and repeated separators (".." is left alone, since it
// cannot be resolved without following links).
std::string AbsolutePath(const std::string& path);

}  // namespace orvela::platform
