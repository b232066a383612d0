// The viewer only reads: after a run through every command, every scroll
// code, resizes, timer ticks and each way of ending, the viewed file has the
// same bytes, size, inode and modification time, the settings file likewise,
// and nothing was created beside the executable (no settings file either).
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/faults/fault_check.h"
#include "tests/support/scripted_viewer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScriptedViewer;

struct Snapshot {
  bool exists = false;
  std::string bytes;
  off_t size = 0;
  ino_t inode = 0;
  timespec mtime{};

  static Snapshot Of(const fs::path& p) {
    Snapshot s;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = st.st_size;
    s.inode = st.st_ino;
    s.mtime = st.st_mtim;
    std::ifstream in(p, std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return s;
  }
};

void ExpectSame(const Snapshot& before, const Snapshot& after, const std::string& what) {
  ASSERT_EQ(after.exists, before.exists) << what;
  EXPECT_EQ(after.size, before.size) << what;
  EXPECT_EQ(after.inode, before.inode) << what;
  EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec) << what;
  EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec) << what;
  EXPECT_TRUE(after.bytes == before.bytes) << what << ": the bytes changed";
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

std::string EveryCommand() {
  std::string s = "host Gantry\ndump\n";
  for (const char* key : {"Down", "PageDown", "Ctrl+PageDown", "End", "Up", "PageUp",
                          "Ctrl+PageUp", "Home", "Right", "Right", "Left", "Ctrl+Left",
                          "Ctrl+Right", "Enter", "Tab", "Space", "A", "7", "Shift+PageDown",
                          "Alt+Up", "Shift+Alt+End"})
    s += std::string("key ") + key + "\n";
  for (int code = 0; code <= 8; ++code) s += "scroll " + std::to_string(code) + " 15000\n";
  s += "resize 300 120\nresize 0 0\nresize 640 480\ntick 200\ntick 60000\ndump\n";
  return s;
}

// The file's text: tabs, CR LF, a long line, a last line without its end.
std::string Viewed() {
  std::string s;
  for (int i = 0; i < 400; ++i) s += "line\t" + std::to_string(i) + "\r\n";
  return s + std::string(5000, 'w') + "\nlast";
}

struct Ending {
  const char* name;
  const char* last;  // what ends the run after every command
};

void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class NothingWrittenTest : public ::testing::TestWithParam<Ending> {};

TEST_P(NothingWrittenTest, ViewedFileAndSettingsUntouched) {
  for (bool withSettings : {false, true}) {
    SCOPED_TRACE(withSettings ? "with a settings file" : "without a settings file");
    ScriptedViewer v;
    if (withSettings) v.setSettings("[Tab]\r\nNumSpaces=3\r\n[Alloc]\r\nMaxNumLines=100000\r\n");
    const fs::path file = v.writeFile("viewed.txt", Viewed());
    const fs::path settings = v.dir() / "Orvela.INI";
    const Snapshot fileBefore = Snapshot::Of(file), settingsBefore = Snapshot::Of(settings);
    const std::set<std::string> entriesBefore = Entries(v.dir());

    testsupport::ProcessOptions options;
    // Slow clock readings: the first pass runs out of time and ticks index too.
    options.env.emplace_back("ORVELA_HEADLESS_READ_COST_MS", "10");
    auto r = v.run({file.string(), "Title"}, EveryCommand() + GetParam().last, options);
    faults::ExpectCleanEnd(r);
    EXPECT_EQ(r.exitEventCode(), 0);
    ASSERT_FALSE(r.of("state").empty()) << r.process.out << r.process.err;
    EXPECT_TRUE(r.of("state").front()["view"]["timer"].asBool()) << "ticks should read too";

    ExpectSame(fileBefore, Snapshot::Of(file), "the viewed file");
    ExpectSame(settingsBefore, Snapshot::Of(settings), "the settings file");
    EXPECT_EQ(Entries(v.dir()), entriesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, NothingWrittenTest,
                         ::testing::Values(Ending{"Escape", "key Escape\n"},
                                           Ending{"Close", "close\n"},
                                           Ending{"EndOfInput", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
