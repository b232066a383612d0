// Runs the built viewer in its headless scripting mode: commands in, JSON
// events out. Each test gets a folder of its own holding a copy of the
// executable, so that it can place a settings file beside it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/json.h"
#include "tests/support/process.h"

namespace testsupport {

std::filesystem::path BinDir();  // from ORVELA_BIN_DIR, set by CTest

class ScriptedViewer {
 public:
  // Makes a fresh folder with a copy of the executable (and its language
  // modules when withModules is set).
  explicit ScriptedViewer(bool withModules = false);
  ~ScriptedViewer();
  ScriptedViewer(const ScriptedViewer&) = delete;
  ScriptedViewer& operator=(const ScriptedViewer&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path executable() const { return dir_ / "orvela"; }
  // Writes (or, with an empty text, removes) the settings file beside the
  // executable; the bytes are written as given.
  void setSettings(const std::string& bytes);
  std::filesystem::path writeFile(const std::string& name, const std::string& bytes);

  struct Run {
    ProcessResult process;
    std::vector<Json> events;
    std::vector<Json> of(const std::string& kind) const;  // events of one kind
    const Json& lastState() const;                        // the last "state" event
    int exitEventCode() const;                            // from the "exit" event
  };
  Run run(const std::vector<std::string>& args, const std::string& script,
          ProcessOptions options = {}) const;

 private:
  std::filesystem::path dir_;
};

// Runs PROGRAM (the viewer, or a program that starts it) in the scripting
// mode with SCRIPT as its input and parses the events it prints.
ScriptedViewer::Run RunScript(const std::string& program, const std::vector<std::string>& args,
                              const std::string& script, ProcessOptions options = {});

// The rows of a state event as strings.
std::vector<std::string> Rows(const Json& state);

}  // namespace testsupport
