// Files behind the framework's modules: the executable's own path, reading a
// module file whole, and the directory test of the language lookup.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvela::platform {

// The full path of the running executable's file; empty when it is unknown.
std::string ExecutableFilePath();
// In-process tests stand in another path for the executable's, so that the
// program finds its settings file and modules where the test put them; an
// empty path restores the real one.
void OverrideExecutableFilePath(const std::string& path);

// Reads a whole regular file of at most maxBytes bytes. Directories, devices,
// pipes and larger files are refused (false, with the reason in *why).
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                     std::string* why = nullptr);

// True when the path names an existing directory (symbolic links followed).
bool IsDirectory(const std::string& path);

}  // namespace orvela::platform
