// The built executable in the headless scripting mode: the message box for a
// missing file in the language that the environment asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripted_viewer.h"

using testsupport::ScriptedViewer;

namespace {

// The locale variables of the test's own environment must not leak in.
testsupport::ProcessOptions LocaleOnly(const std::string& name, const std::string& value) {
  testsupport::ProcessOptions o;
  o.unsetEnv = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE"};
  o.env.emplace_back(name, value);
  return o;
}

struct Box {
  std::string caption, text;
  int exitCode;
};

Box TheMessageBox(const ScriptedViewer& viewer, const testsupport::ProcessOptions& options) {
  auto run = viewer.run({(viewer.dir() / "missing.txt").string()}, "", options);
  auto boxes = run.of("messagebox");
  EXPECT_EQ(boxes.size(), 1u) << run.process.out << run.process.err;
  if (boxes.empty()) return {"", "", run.process.exitCode};
  return {boxes[0]["caption"].asString(), boxes[0]["text"].asString(), run.process.exitCode};
}

TEST(LanguageEndToEnd, MissingFileMessageFollowsTheLocale) {
  ScriptedViewer viewer(/*withModules=*/true);
  struct Case {
    const char* name;
    const char* value;
    const char* text;
  } cases[] = {
      {"LANG", "de_DE.UTF-8", "Datei nicht gefunden !"},
      {"LANG", "en_US.UTF-8", "File not found !"},
      {"LANG", "C", "File not found !"},
      {"LC_ALL", "de_DE.UTF-8", "Datei nicht gefunden !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    const Box box = TheMessageBox(viewer, LocaleOnly(c.name, c.value));
    EXPECT_EQ(box.caption, "Folium");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.exitCode, 1);
  }
}

TEST(LanguageEndToEnd, ModuleLackingTheMessageGivesAnEmptyText) {
  // A module without string 101 in the directory of a made-up locale.
  ScriptedViewer viewer;
  std::filesystem::create_directories(viewer.dir() / "xx");
  std::filesystem::copy_file(ORVELA_NO101_MODULE, viewer.dir() / "xx" / "orvela-mui.dll");
  const Box box = TheMessageBox(viewer, LocaleOnly("LANG", "xx_XX.UTF-8"));
  EXPECT_EQ(box.caption, "Folium");
  EXPECT_EQ(box.text, "");
  EXPECT_EQ(box.exitCode, 1);
}

}  // namespace
