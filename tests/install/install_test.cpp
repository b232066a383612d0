// The installed program: the tree an install makes, the program run through
// its bin/ link finding its modules and settings, the settings shipped, the
// manual page and desktop entry linted, and the Debian package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/string.h"
#include "settings/settings_table.h"
#include "tests/support/scripted_viewer.h"
#include "tests/support/test_text.h"
#include "tests/platform/test_files.h"

namespace fs = std::filesystem;
using testsupport::Json;
using testsupport::NumberedLines;
using testsupport::ProcessOptions;
using testsupport::ProcessResult;
using testsupport::Rows;
using testsupport::RunProcess;
using testsupport::RunScript;

namespace {

using orvela::testing::TempDir;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// An absolute install path as it lies under a staging root.
fs::path Under(const fs::path& root, const fs::path& absolute) { return root / absolute.relative_path(); }

fs::path Prefix(const fs::path& root) { return Under(root, ORVELA_PREFIX); }
fs::path InstalledLink(const fs::path& root) { return Prefix(root) / ORVELA_BINDIR / "orvela"; }
fs::path ProgramDir(const fs::path& root) { return Prefix(root) / ORVELA_PROGRAMDIR; }
fs::path ShippedSettings(const fs::path& root) { return Under(root, ORVELA_XDGDIR) / "orvela" / "Orvela.INI"; }

// DESTDIR=root cmake --install: the install as configured, under root.
void InstallInto(const fs::path& root) {
  ProcessOptions o;
  o.env = {{"DESTDIR", root.string()}};
  o.timeout = std::chrono::minutes(5);
  const ProcessResult r = RunProcess(ORVELA_CMAKE, {"--install", ORVELA_BUILD_DIR}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

// Every file and link under root, relative to it, as "path" or "path -> target".
std::set<std::string> TreeOf(const fs::path& root) {
  std::set<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory() && !e.is_symlink()) continue;
    std::string line = e.path().lexically_relative(root).string();
    if (e.is_symlink()) line += " -> " + fs::read_symlink(e.path()).string();
    entries.insert(line);
  }
  return entries;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The configuration folders of a test run point at nothing of the machine's.
ProcessOptions Isolated(const fs::path& scratch) {
  ProcessOptions o;
  o.env = {{"XDG_CONFIG_HOME", (scratch / "no-user-config").string()},
           {"XDG_CONFIG_DIRS", (scratch / "no-system-config").string()},
           {"HOME", (scratch / "no-home").string()}};
  o.unsetEnv = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  return o;
}

// Where the installed program's own etc/xdg is not under the staging root
// (an absolute system folder), the scratch copy is named to it explicitly.
ProcessOptions FindingShippedSettings(const fs::path& root, const fs::path& scratch) {
  ProcessOptions o = Isolated(scratch);
  if (!ORVELA_XDGDIR_MOVES)
    for (auto& [name, value] : o.env)
      if (name == "XDG_CONFIG_DIRS") value = Under(root, ORVELA_XDGDIR).string();
  return o;
}

// A value of a state event, whatever its kind, for comparing two runs.
std::string Show(const Json& j) {
  switch (j.kind()) {
    case Json::Kind::String: return j.asString();
    case Json::Kind::Bool: return j.asBool() ? "true" : "false";
    case Json::Kind::Number: return std::to_string(j.asNumber());
    default: return "?";
  }
}

// A row's default as a settings file writes it: empty where it is not a
// value ("the frame's place"), which reads as the default.
std::string ShownValue(const SettingRow& row) {
  const std::string shown(row.shownDefault);
  const bool literal = row.type == SettingType::kString || (!shown.empty() && std::isdigit(shown[0]));
  return literal ? shown : "";
}

// The installed program on a file of 100 lines: End shows the last line, the
// shipped capacity is in force, and the German module is found beside the
// program that the link leads to.
void ExpectInstalledProgramWorks(const fs::path& root, const fs::path& scratch) {
  const fs::path file = scratch / "hundred.txt";
  Write(file, NumberedLines(100));
  auto run = RunScript(InstalledLink(root).string(), {file.string()}, "key End\ndump\n",
                       FindingShippedSettings(root, scratch));
  ASSERT_EQ(run.process.exitCode, 0) << run.process.out << run.process.err;
  EXPECT_TRUE(run.of("messagebox").empty()) << run.process.out;
  const Json& state = run.lastState();
  EXPECT_EQ(state["view"]["max_lines"].asInt(), 500000000);
  EXPECT_EQ(state["view"]["line_count"].asInt(), 100);
  const auto rows = Rows(state);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "line 99"), rows.end());

  ProcessOptions german = FindingShippedSettings(root, scratch);
  german.env.emplace_back("LANG", "de_DE.UTF-8");
  auto missing = RunScript(InstalledLink(root).string(), {(scratch / "missing.txt").string()}, "", german);
  auto boxes = missing.of("messagebox");
  ASSERT_EQ(boxes.size(), 1u) << missing.process.out << missing.process.err;
  EXPECT_EQ(boxes[0]["text"].asString(), "Datei nicht gefunden !");
  EXPECT_EQ(missing.process.exitCode, 1);
}

TEST(InstalledTree, HoldsTheProgramItsModulesItsSettingsManualAndDesktopEntry) {
  TempDir scratch;
  const fs::path root = scratch.path() / "root";
  InstallInto(root);

  const fs::path prefix = fs::path(ORVELA_PREFIX).relative_path();
  const fs::path programDir = prefix / ORVELA_PROGRAMDIR;
  const fs::path link = prefix / ORVELA_BINDIR / "orvela";
  std::set<std::string> expected = {
      link.string() + " -> " + (programDir / "orvela").lexically_relative(link.parent_path()).string(),
      (programDir / "orvela").string(),
      (fs::path(ORVELA_XDGDIR).relative_path() / "orvela" / "Orvela.INI").string(),
      (prefix / ORVELA_MANDIR / "man1" / "orvela.1").string(),
      (prefix / ORVELA_DATADIR / "applications" / "orvela.desktop").string(),
  };
  for (const std::string& lang : Words(ORVELA_LANGUAGES))
    expected.insert((programDir / lang / "orvela-mui.dll").string());
  if (ORVELA_X11_MODULE[0] != '\0') expected.insert((programDir / ORVELA_X11_MODULE).string());
  EXPECT_EQ(TreeOf(root), expected);
  EXPECT_EQ(fs::read_symlink(InstalledLink(root)).string(), "../lib/orvela/orvela");

  ExpectInstalledProgramWorks(root, scratch.path());

  // --help names the shipped file as the one this run reads.
  auto help = RunProcess(InstalledLink(root).string(), {"--help"}, FindingShippedSettings(root, scratch.path()));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Settings file: " + ShippedSettings(root).lexically_normal().string() + "\n"),
            std::string::npos)
      << help.out;
}

// A copy of the executable outside an install's lib/orvela has no install's
// own settings: beside it, the user's folder and the system folders only.
TEST(SettingsLookup, ACopyElsewhereHasNoInstallSettings) {
  TempDir scratch;
  testsupport::ScriptedViewer copy;
  auto help = RunProcess(copy.executable().string(), {"--help"}, Isolated(scratch.path()));
  ASSERT_EQ(help.exitCode, 0);
  const std::string list = help.out.substr(help.out.find("Looked for in this order"));
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4) << list;
  EXPECT_NE(list.find((copy.dir() / "Orvela.INI").string()), std::string::npos) << list;
  EXPECT_NE(list.find((scratch.path() / "no-user-config" / "orvela" / "Orvela.INI").string()), std::string::npos);
  EXPECT_NE(list.find((scratch.path() / "no-system-config" / "orvela" / "Orvela.INI").string()), std::string::npos);
  EXPECT_NE(help.out.find("Settings file: none found"), std::string::npos) << help.out;
}

// The shipped file keeps every behaviour of the code's defaults but the
// capacity: a run with it and a run without any settings file show the same.
TEST(InstalledTree, ShippedSettingsDifferFromTheDefaultsOnlyInCapacity) {
  const std::string shipped = Read(fs::path(ORVELA_SOURCE_DIR) / "dist" / "Orvela.INI");
  // Every row of the settings table is there once, with its one-line comment
  // just above it and its default as the value: a number or a text as the
  // table shows it, empty where the default is "where the frame is" (an
  // empty value reads as the default), and the capacity raised.
  std::map<std::string, std::string> values;
  std::istringstream lines(shipped);
  std::string previous, line, section;
  while (std::getline(lines, line)) {
    if (line.starts_with("[")) section = line;
    const auto eq = line.find('=');
    if (!line.empty() && line[0] != ';' && line[0] != '[' && eq != std::string::npos) {
      EXPECT_EQ(previous.rfind("; ", 0), 0u) << "no comment above " << line;
      EXPECT_TRUE(values.emplace(section + " " + line.substr(0, eq), line.substr(eq + 1)).second) << line;
    }
    previous = line;
  }
  std::map<std::string, std::string> expected;
  for (const SettingRow& row : SettingRows()) {
    const std::string name = "[" + CString(row.section).ToUtf8() + "] " + CString(row.key).ToUtf8();
    expected[name] = ShownValue(row);
  }
  expected["[Alloc] MaxNumLines"] = "500000000";
  EXPECT_EQ(values, expected) << "dist/Orvela.INI holds every row of settings/settings_table.h, each with its default";

  TempDir scratch;
  testsupport::ScriptedViewer bare, withShipped;
  withShipped.setSettings(shipped);
  const auto file = bare.writeFile("a.txt", NumberedLines(300));
  auto a = bare.run({file.string()}, "dump\n", Isolated(scratch.path()));
  auto b = withShipped.run({file.string()}, "dump\n", Isolated(scratch.path()));
  const Json& sa = a.lastState();
  const Json& sb = b.lastState();
  for (const char* key : {"style", "x", "y", "width", "height", "topmost", "menu", "visible"})
    EXPECT_EQ(Show(sa["frame"][key]), Show(sb["frame"][key])) << key;
  for (const char* key : {"width", "height", "visible_rows", "tab_size", "line_count"})
    EXPECT_EQ(sa["view"][key].asInt(), sb["view"][key].asInt()) << key;
  for (const char* key : {"face", "height", "weight"})
    EXPECT_EQ(Show(sa["view"]["font"][key]), Show(sb["view"]["font"][key])) << key;
  EXPECT_EQ(Rows(sa), Rows(sb));
  EXPECT_EQ(sa["view"]["max_lines"].asInt(), 64000);
  EXPECT_EQ(sb["view"]["max_lines"].asInt(), 500000000);
}

// Where the system refuses the address space the shipped capacity asks for,
// the user gets the clear message and exit status 1, as with any refused index.
TEST(InstalledTree, RefusedIndexAllocationSaysOutOfMemory) {
  if (ORVELA_SANITIZED) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
  TempDir scratch;
  testsupport::ScriptedViewer v;
  v.setSettings(Read(fs::path(ORVELA_SOURCE_DIR) / "dist" / "Orvela.INI"));
  const auto file = v.writeFile("a.txt", NumberedLines(10));
  auto run = RunScript(ORVELA_PRLIMIT, {"--as=1073741824", v.executable().string(), file.string()}, "dump\n",
                       Isolated(scratch.path()));
  auto boxes = run.of("messagebox");
  ASSERT_EQ(boxes.size(), 1u) << run.process.out << run.process.err;
  EXPECT_EQ(boxes[0]["text"].asString(), "Out of memory!");
  EXPECT_EQ(run.exitEventCode(), 1);
  EXPECT_EQ(run.process.exitCode, 1);
}

TEST(InstalledTree, ManualPageHasNoWarningsAndListsTheSettingsTable) {
  ASSERT_TRUE(fs::exists(ORVELA_MAN)) << "man (man-db) is needed: tools/deps.sh test";
  const fs::path page = fs::path(ORVELA_SOURCE_DIR) / "dist" / "orvela.1";
  ProcessOptions o;
  o.env = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}};
  auto r = RunProcess(ORVELA_MAN, {"--warnings", "-E", "UTF-8", "-l", page.string()}, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* section : {"SYNOPSIS", "DESCRIPTION", "KEYS", "SETTINGS", "FILES", "ENVIRONMENT", "EXIT STATUS"})
    EXPECT_NE(r.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  // Each row of the settings table, with its default, as the table has it.
  for (const SettingRow& row : SettingRows()) {
    const std::string tag = "[" + CString(row.section).ToUtf8() + "] " + CString(row.key).ToUtf8() + "=" + ShownValue(row);
    EXPECT_NE(r.out.find("       " + tag + "\n"), std::string::npos)
        << tag << ": dist/orvela.1 lists every row of settings/settings_table.h under SETTINGS";
  }
}

TEST(InstalledTree, DesktopEntryValidates) {
  ASSERT_TRUE(fs::exists(ORVELA_DESKTOP_FILE_VALIDATE)) << "desktop-file-utils is needed: tools/deps.sh test";
  const fs::path entry = fs::path(ORVELA_SOURCE_DIR) / "dist" / "orvela.desktop";
  auto r = RunProcess(ORVELA_DESKTOP_FILE_VALIDATE, {entry.string()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string text = Read(entry);
  EXPECT_NE(text.find("\nExec=orvela %f\n"), std::string::npos);
  EXPECT_NE(text.find("\nMimeType=text/plain;"), std::string::npos);
}

// cpack -G DEB, then the package unpacked into a scratch root (never into
// this machine) and its program run there.
TEST(DebianPackage, UnpacksIntoAScratchRootAndRuns) {
  ASSERT_TRUE(fs::exists(ORVELA_DPKG)) << "dpkg is needed";
  TempDir scratch;
  ProcessOptions o;
  o.timeout = std::chrono::minutes(8);
  auto pack = RunProcess(ORVELA_CPACK, {"-G", "DEB", "--config", std::string(ORVELA_BUILD_DIR) + "/CPackConfig.cmake",
                                        "-B", (scratch.path() / "pkg").string()},
                         o);
  ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(scratch.path() / "pkg"))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << pack.out;

  auto depends = RunProcess(ORVELA_DPKG_DEB, {"--field", deb.string(), "Depends"});
  EXPECT_EQ(depends.exitCode, 0) << depends.err;
  EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;  // from the linked libraries

  if (!ORVELA_XDGDIR_MOVES) {
    auto conffiles = RunProcess(ORVELA_DPKG_DEB, {"--info", deb.string(), "conffiles"});
    EXPECT_EQ(conffiles.out, std::string(ORVELA_XDGDIR) + "/orvela/Orvela.INI\n") << conffiles.err;
  }

  const fs::path root = scratch.path() / "root";
  auto unpack = RunProcess(ORVELA_DPKG, {"-x", deb.string(), root.string()});
  ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
  ASSERT_TRUE(fs::is_symlink(InstalledLink(root)));
  EXPECT_TRUE(fs::exists(ShippedSettings(root)));
  ExpectInstalledProgramWorks(root, scratch.path());
}


// The settings lookup as one table. Places: B beside the executable, U the
// user's folder, S1 and S2 the folders of XDG_CONFIG_DIRS, I the install's
// own etc/xdg. Each file sets a tab width of its own, so the run's tab width
// tells which file it read. A folder in a file's place and a file that cannot
// be read are passed over; an unreadable file is also named on stderr.
enum class Put { No, File, Folder, Unreadable };
enum class UserVar { Set, Empty, Unset };
enum Place { B, U, S1, S2, I, kPlaces, None = -1 };
constexpr int kTabOf[kPlaces] = {1, 2, 3, 5, 6};

struct LookupCase {
  const char* name;
  Put put[kPlaces];
  UserVar userVar;
  bool systemDirsUnset;
  bool strayHomeFile;  // a file in HOME/.config while XDG_CONFIG_HOME is set
  Place expected;
};

TEST(SettingsLookup, FirstReadableCandidateIsTheSettingsFileOfTheRun) {
  using P = Put;
  const LookupCase cases[] = {
      {"all five: the copy beside the executable is self-contained",
       {P::File, P::File, P::File, P::File, P::File}, UserVar::Set, false, false, B},
      {"no copy beside: the user's", {P::No, P::File, P::File, P::File, P::File}, UserVar::Set, false, false, U},
      {"the first system folder", {P::No, P::No, P::File, P::File, P::File}, UserVar::Set, false, false, S1},
      {"the second system folder", {P::No, P::No, P::No, P::File, P::File}, UserVar::Set, false, false, S2},
      {"the install's own", {P::No, P::No, P::No, P::No, P::File}, UserVar::Set, false, false, I},
      {"none: the code's defaults", {P::No, P::No, P::No, P::No, P::No}, UserVar::Set, false, false, None},
      {"XDG_CONFIG_HOME empty: ~/.config", {P::No, P::File, P::No, P::No, P::File}, UserVar::Empty, false, false, U},
      {"XDG_CONFIG_HOME unset: ~/.config", {P::No, P::File, P::No, P::No, P::File}, UserVar::Unset, false, false, U},
      {"XDG_CONFIG_HOME set: ~/.config is not looked at",
       {P::No, P::No, P::No, P::No, P::File}, UserVar::Set, false, true, I},
      {"XDG_CONFIG_DIRS unset: /etc/xdg, then the install's own",
       {P::No, P::No, P::No, P::No, P::File}, UserVar::Set, true, false, I},
      {"a folder beside the executable", {P::Folder, P::File, P::No, P::No, P::No}, UserVar::Set, false, false, U},
      {"a folder in the user's place", {P::No, P::Folder, P::File, P::No, P::No}, UserVar::Set, false, false, S1},
      {"an unreadable copy beside", {P::Unreadable, P::File, P::No, P::No, P::No}, UserVar::Set, false, false, U},
      {"an unreadable user file", {P::No, P::Unreadable, P::No, P::File, P::No}, UserVar::Set, false, false, S2},
      {"only an unreadable file: the defaults", {P::Unreadable, P::No, P::No, P::No, P::No}, UserVar::Set, false,
       false, None},
  };
  TempDir scratch;
  const fs::path root = scratch.path() / "root";
  InstallInto(root);
  const fs::path home = scratch.path() / "home", xdgHome = scratch.path() / "xdg-home";
  const fs::path s1 = scratch.path() / "sys1", s2 = scratch.path() / "sys2";
  const fs::path file = scratch.path() / "a.txt";
  Write(file, NumberedLines(3));
  // Root reads any file; without the capability to override permissions it cannot.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_TRUE(fs::exists(ORVELA_SETPRIV)) << "setpriv (util-linux) is needed to test as root";
  }

  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.put[I] != P::No && !ORVELA_XDGDIR_MOVES) continue;  // the install's own is the machine's /etc/xdg
    for (const fs::path& d : {home, xdgHome, s1, s2}) fs::remove_all(d);
    const fs::path userDir = c.userVar == UserVar::Set ? xdgHome / "orvela" : home / ".config" / "orvela";
    const fs::path paths[kPlaces] = {ProgramDir(root) / "Orvela.INI", userDir / "Orvela.INI",
                                     s1 / "orvela" / "Orvela.INI", s2 / "orvela" / "Orvela.INI",
                                     ShippedSettings(root)};
    for (int p = 0; p < kPlaces; ++p) {
      fs::remove_all(paths[p]);
      if (c.put[p] == P::Folder) fs::create_directories(paths[p]);
      if (c.put[p] == P::File || c.put[p] == P::Unreadable)
        Write(paths[p], "[Tab]\nNumSpaces=" + std::to_string(kTabOf[p]) + "\n");
      if (c.put[p] == P::Unreadable) fs::permissions(paths[p], fs::perms::none);
    }
    if (c.strayHomeFile) Write(home / ".config" / "orvela" / "Orvela.INI", "[Tab]\nNumSpaces=9\n");

    ProcessOptions o;
    o.unsetEnv = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    o.env = {{"HOME", home.string()}};
    if (c.userVar == UserVar::Set) o.env.emplace_back("XDG_CONFIG_HOME", xdgHome.string());
    if (c.userVar == UserVar::Empty) o.env.emplace_back("XDG_CONFIG_HOME", "");
    if (c.userVar == UserVar::Unset) o.unsetEnv.push_back("XDG_CONFIG_HOME");
    if (c.systemDirsUnset) o.unsetEnv.push_back("XDG_CONFIG_DIRS");
    else o.env.emplace_back("XDG_CONFIG_DIRS", s1.string() + ":" + s2.string());

    std::string program = InstalledLink(root).string();
    std::vector<std::string> prefixArgs;
    if (asRoot) {
      prefixArgs = {"--bounding-set=-dac_override,-dac_read_search", program};
      program = ORVELA_SETPRIV;
    }
    std::vector<std::string> args = prefixArgs;
    args.push_back(file.string());
    auto run = RunScript(program, args, "dump\n", o);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.out << run.process.err;
    EXPECT_EQ(run.lastState()["view"]["tab_size"].asInt(), c.expected == None ? 4 : kTabOf[c.expected]);

    args = prefixArgs;
    args.push_back("--help");
    auto help = RunProcess(program, args, o);
    const std::string named = c.expected == None ? "Settings file: none found"
                                                 : "Settings file: " + paths[c.expected].lexically_normal().string();
    EXPECT_NE(help.out.find(named), std::string::npos) << help.out;
    for (int p = 0; p < kPlaces; ++p) {
      if (c.put[p] == P::No) continue;
      EXPECT_NE(help.out.find(paths[p].lexically_normal().string()), std::string::npos) << help.out;
      const bool passedOver = c.put[p] == P::Unreadable && (c.expected == None || p < c.expected);
      EXPECT_EQ(run.process.err.find(paths[p].lexically_normal().string()) != std::string::npos, passedOver)
          << run.process.err;
    }
    if (c.systemDirsUnset) {
      EXPECT_NE(help.out.find("/etc/xdg/orvela/Orvela.INI"), std::string::npos) << help.out;
    }
  }
}

}  // namespace
