/*
 * Derives configuration folders from environment values passed as arguments, with one wrapper that
 * reads the real environment, and tests a file by looking at its type and then opening it.
 */
#include "platform/config_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace orvela::platform {

namespace {

bool Absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

ConfigFolders ConfigFoldersFrom(const char* xdgConfigHome, const char* home, const char* xdgConfigDirs) {
  ConfigFolders folders;
  // A relative XDG_CONFIG_HOME leaves user empty: being set, it rules out the HOME fallback even
  // though its value is ignored.
  if (xdgConfigHome && *xdgConfigHome) {
    if (Absolute(xdgConfigHome)) folders.user = xdgConfigHome;
  } else if (home && Absolute(home)) {
    folders.user = std::string(home) + "/.config";
  }
  std::string_view dirs = xdgConfigDirs && *xdgConfigDirs ? xdgConfigDirs : "/etc/xdg";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    // With no colon left, substr(0, npos) takes the rest. "/a::b:/c" gives /a and /c, as the empty
    // part and the relative b fail Absolute.
    const std::string_view dir = dirs.substr(0, colon);
    if (Absolute(dir)) folders.system.emplace_back(dir);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
  }
  return folders;
}

ConfigFolders ConfigFoldersOfThisRun() {
  return ConfigFoldersFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), std::getenv("XDG_CONFIG_DIRS"));
}

Readability ProbeReadableFile(const std::string& path, std::string* why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (why) *why = std::strerror(errno);
    return errno == ENOENT || errno == ENOTDIR ? Readability::Missing : Readability::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = S_ISDIR(st.st_mode) ? "a folder" : "not a regular file";
    return Readability::NotAFile;
  }
  // The entry can change after the stat above; O_NONBLOCK keeps a FIFO put there from holding up
  // the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return Readability::Unreadable;
  }
  ::close(fd);
  return Readability::Readable;
}

}  // namespace orvela::platform
