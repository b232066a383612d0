/*
 * Lists the possible settings paths in order of precedence, then probes each and picks the first
 * readable one. The list is free of repeats before probing starts, so no path is probed twice in a
 * call.
 */
#include "settings/settings_file_choice.h"

#include <algorithm>
#include <filesystem>

namespace orvela::settings {

namespace {

// Normalizes by text alone, without touching the disk, so that two spellings such as "/etc/./xdg"
// and "/etc/xdg" compare equal in the duplicate check.
std::string InFolder(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).lexically_normal().string();
}

}  // namespace

std::vector<std::string> SettingsFileCandidates(const SettingsPlaces& places) {
  std::vector<std::string> paths;
  auto add = [&paths](const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  add(InFolder(places.executableDir, kSettingsFileName));
  const std::string inOwnFolder = std::string("orvela/") + kSettingsFileName;
  if (!places.config.user.empty()) add(InFolder(places.config.user, inOwnFolder.c_str()));
  for (const std::string& dir : places.config.system) add(InFolder(dir, inOwnFolder.c_str()));
  if (!places.installConfigDir.empty()) add(InFolder(places.installConfigDir, inOwnFolder.c_str()));
  return paths;
}

SettingsFileChoice ChooseSettingsFile(const SettingsPlaces& places, const FileProbe& probe) {
  SettingsFileChoice choice;
  for (const std::string& path : SettingsFileCandidates(places)) {
    SettingsCandidate candidate{path, platform::Readability::Missing, {}};
    candidate.access = probe(path, &candidate.why);
    // Probing goes on after a choice, so the result records every candidate; the size before
    // push_back is this candidate's index.
    if (choice.chosen < 0 && candidate.access == platform::Readability::Readable)
      choice.chosen = static_cast<int>(choice.candidates.size());
    choice.candidates.push_back(std::move(candidate));
  }
  // front() is valid because the executable's folder always adds the first candidate.
  choice.path = choice.chosen >= 0 ? choice.candidates[static_cast<std::size_t>(choice.chosen)].path
                                   : choice.candidates.front().path;
  return choice;
}

}  // namespace orvela::settings
