/*
 * Gives a test its own folder with a copy of the viewer, runs it on a script and turns its output
 * into events to query. The constructor fills the folder, setSettings and writeFile add files to
 * it, and run passes the copied executable to RunScript. RunScript goes through RunProcess and
 * parses each non-empty output line as JSON, so any other text on standard output makes it throw.
 */
#include "tests/support/scripted_viewer.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

fs::path BinDir() {
  const char* dir = std::getenv("ORVELA_BIN_DIR");
  if (!dir || !*dir) throw std::runtime_error("ORVELA_BIN_DIR is not set");
  return dir;
}

ScriptedViewer::ScriptedViewer(bool withModules) {
  std::string templ = (fs::temp_directory_path() / "orvela-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so templ holds the real folder name afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  fs::copy_file(BinDir() / "orvela", executable());
  if (withModules) {
    for (const auto& entry : fs::directory_iterator(BinDir())) {
      if (!entry.is_directory()) continue;
      for (const auto& f : fs::directory_iterator(entry.path()))
        if (f.path().filename().string().ends_with("-mui.dll")) {
          // Keeps the module's subfolder name, so a module in "xx" under the build folder lands in
          // "xx" beside the copied executable. Only direct subfolders are searched.
          fs::create_directories(dir_ / entry.path().filename());
          fs::copy_file(f.path(), dir_ / entry.path().filename() / f.path().filename());
        }
    }
  }
}

ScriptedViewer::~ScriptedViewer() {
  std::error_code ec;
  // Removing entries needs write and search permission on the folder, so the owner's rights are
  // added back first. The error_code overloads report failure without throwing, as a destructor
  // must not throw.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

void ScriptedViewer::setSettings(const std::string& bytes) {
  const fs::path p = dir_ / "Orvela.INI";
  if (bytes.empty()) {
    // Removing a file that does not exist is not an error, so this may be called with no settings
    // in place.
    fs::remove(p);
    return;
  }
  std::ofstream(p, std::ios::binary) << bytes;
}

fs::path ScriptedViewer::writeFile(const std::string& name, const std::string& bytes) {
  const fs::path p = dir_ / name;
  // The temporary stream closes at the end of the statement, so the file is written out before the
  // path is returned.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

ScriptedViewer::Run ScriptedViewer::run(const std::vector<std::string>& args,
                                        const std::string& script, ProcessOptions options) const {
  return RunScript(executable().string(), args, script, std::move(options));
}

ScriptedViewer::Run RunScript(const std::string& program, const std::vector<std::string>& args,
                              const std::string& script, ProcessOptions options) {
  // Added last, so it overrides an ORVELA_UI that the caller put in options.env; likewise the
  // script replaces any input set there.
  options.env.emplace_back("ORVELA_UI", "headless");
  options.input = script;
  ScriptedViewer::Run r;
  r.process = RunProcess(program, args, options);
  std::istringstream lines(r.process.out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) r.events.push_back(Json::Parse(line));
  return r;
}

std::vector<Json> ScriptedViewer::Run::of(const std::string& kind) const {
  std::vector<Json> out;
  // The kind is tested first because asString throws on anything but a string, and an event
  // without this key yields null.
  for (const auto& e : events)
    if (e["event"].kind() == Json::Kind::String && e["event"].asString() == kind) out.push_back(e);
  return out;
}

// The reference points into events, so the Run must outlive it; do not call this on a temporary
// Run and keep the result.
const Json& ScriptedViewer::Run::lastState() const {
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if ((*it)["event"].kind() == Json::Kind::String && (*it)["event"].asString() == "state") return *it;
  throw std::runtime_error("no state event in: " + process.out + process.err);
}

// Reads the code the viewer reports in its last "exit" event, which is separate from
// process.exitCode.
int ScriptedViewer::Run::exitEventCode() const {
  auto exits = of("exit");
  if (exits.empty()) throw std::runtime_error("no exit event in: " + process.out + process.err);
  return static_cast<int>(exits.back()["code"].asInt());
}

std::vector<std::string> Rows(const Json& state) {
  std::vector<std::string> rows;
  // A state without a view or rows gives an empty list, but a row that is not a string throws.
  for (const auto& r : state["view"]["rows"].items()) rows.push_back(r.asString());
  return rows;
}

}  // namespace testsupport
