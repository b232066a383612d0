// Where this user's and this system's configuration lives, by the XDG
// base-directory conventions, and whether a file there can be read.
#pragma once
#include <string>
#include <vector>

namespace orvela::platform {

struct ConfigFolders {
  std::string user;                 // empty when neither XDG_CONFIG_HOME nor HOME gives one
  std::vector<std::string> system;  // in order of preference
};

// The folders from the values of XDG_CONFIG_HOME, HOME and XDG_CONFIG_DIRS
// (null when unset): an unset or empty XDG_CONFIG_HOME means HOME/.config, an
// unset or empty XDG_CONFIG_DIRS means /etc/xdg, and a relative path, which
// the conventions call invalid, is ignored.
ConfigFolders ConfigFoldersFrom(const char* xdgConfigHome, const char* home, const char* xdgConfigDirs);
// The same from this process's environment.
ConfigFolders ConfigFoldersOfThisRun();

enum class Readability { Readable, Missing, NotAFile, Unreadable };
// Whether PATH names a regular file (symbolic links followed) that this
// process can open for reading; *why gets the system's reason otherwise.
Readability ProbeReadableFile(const std::string& path, std::string* why = nullptr);

}  // namespace orvela::platform
