// Which settings file a run reads. The first candidate that is a readable
// file is the settings file for the whole run, in this order: Orvela.INI
// beside the executable (a copy that carries its own settings), the user's
// configuration folder, each system configuration folder, then the install's
// own etc/xdg. A missing file, a folder in its place and a file that cannot
// be read are passed over. With no candidate left, the path beside the
// executable stays the settings path, so every look-up gives its default.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/config_folders.h"

namespace orvela::settings {

inline constexpr const char* kSettingsFileName = "Orvela.INI";

struct SettingsPlaces {
  std::string executableDir;           // the folder of the executable's own file
  platform::ConfigFolders config;      // the XDG configuration folders
  std::string installConfigDir;        // the install's own etc/xdg; empty: none
};

struct SettingsCandidate {
  std::string path;
  platform::Readability access = platform::Readability::Missing;
  std::string why;  // the reason a file that is there was passed over
};

struct SettingsFileChoice {
  std::vector<SettingsCandidate> candidates;  // in the order they were tried
  int chosen = -1;                            // index into candidates; -1: none
  std::string path;                           // the settings path of the run
};

// The candidate paths in order; a path that repeats an earlier one is left out.
std::vector<std::string> SettingsFileCandidates(const SettingsPlaces& places);

using FileProbe = std::function<platform::Readability(const std::string& path, std::string* why)>;
SettingsFileChoice ChooseSettingsFile(const SettingsPlaces& places,
                                      const FileProbe& probe = platform::ProbeReadableFile);

}  // namespace orvela::settings
