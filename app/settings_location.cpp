/*
 * Gathers the places where a settings file may lie and puts the choice made among them into words.
 * SettingsFileChoiceOfThisRun collects the executable's folder, the configuration folders and the
 * install's folder, and leaves the choosing to ChooseSettingsFile. Start-up and --help both call
 * it, so the help text follows the same rule as a real run.
 */
#include "app/settings_location.h"

#include <filesystem>

#include "platform/module_file.h"

#ifndef ORVELA_INSTALL_CONFIG_DIR
// Left empty, this makes InstallConfigDir return nothing.
#define ORVELA_INSTALL_CONFIG_DIR ""
#endif
#ifndef ORVELA_INSTALL_PROGRAM_DIR
#define ORVELA_INSTALL_PROGRAM_DIR "lib/orvela"
#endif

namespace {

// The install's etc/xdg is compiled in either as an absolute path or, for an
// install that may be moved, relative to the executable's folder. Only an
// executable in its installed folder (PREFIX/lib/orvela) has one: a copy
// elsewhere, or the build tree's, reads no install's settings.
std::string InstallConfigDir(const std::filesystem::path& executableDir) {
  const std::filesystem::path dir(ORVELA_INSTALL_CONFIG_DIR);
  if (dir.empty()) return {};
  const std::string folder = executableDir.lexically_normal().string();
  const std::string installed = std::string("/").append(ORVELA_INSTALL_PROGRAM_DIR);
  // The length test comes first because the subtraction would wrap for a shorter folder. The
  // leading slash in installed makes the match start at a whole folder name: /opt/mylib/orvela
  // does not pass for lib/orvela.
  if (folder.size() < installed.size() || folder.compare(folder.size() - installed.size(), installed.size(), installed) != 0)
    return {};
  // From /usr/lib/orvela, a relative ../../etc/xdg becomes /usr/etc/xdg. The dots are resolved in
  // the text alone, without following symbolic links.
  return (dir.is_absolute() ? dir : executableDir / dir).lexically_normal().string();
}

const char* AccessText(orvela::platform::Readability access) {
  switch (access) {
    // Asked only about candidates that were not chosen, hence the wording for a readable one.
    case orvela::platform::Readability::Readable: return "found, not used";
    case orvela::platform::Readability::Missing: return "not found";
    case orvela::platform::Readability::NotAFile: return "passed over";
    case orvela::platform::Readability::Unreadable: return "cannot be read, passed over";
  }
  return "";
}

}  // namespace

orvela::settings::SettingsFileChoice SettingsFileChoiceOfThisRun() {
  const std::filesystem::path executableDir = std::filesystem::path(orvela::platform::ExecutableFilePath()).parent_path();
  orvela::settings::SettingsPlaces places;
  places.executableDir = executableDir.string();
  places.config = orvela::platform::ConfigFoldersOfThisRun();
  places.installConfigDir = InstallConfigDir(executableDir);
  return orvela::settings::ChooseSettingsFile(places);
}

std::string DescribeSettingsFileChoice(const orvela::settings::SettingsFileChoice& choice) {
  std::string text = choice.chosen >= 0 ? "Settings file: " + choice.path + "\n"
                                        : std::string("Settings file: none found; the built-in defaults apply.\n");
  text += "Looked for in this order; the first file that can be read is used:\n";
  for (std::size_t i = 0; i < choice.candidates.size(); ++i) {
    const auto& c = choice.candidates[i];
    text += "  " + c.path + "  (";
    // A negative chosen means none and matches no index, so no candidate is then marked as used.
    text += static_cast<int>(i) == choice.chosen ? "used" : AccessText(c.access);
    // The reason is left out for a missing file, where "not found" already says it.
    if (!c.why.empty() && c.access != orvela::platform::Readability::Missing) text += ": " + c.why;
    text += ")\n";
  }
  return text;
}
