// Reads that fail: at start, in the first indexing pass, in a timer tick, in
// a composition and in a settings look-up, made to fail on demand by a shim
// loaded into the real executable (EIO, as a failing disk gives it), and the
// files of the system that fail or block the same way. A file that cannot be
// read at start is "File not found !"; a later failure shows the rows it
// could not read as empty, says "read_error", and the viewer keeps running;
// a settings file that cannot be read gives the defaults.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/fault_check.h"
#include "tests/faults/live_viewer.h"
#include "tests/support/scripted_viewer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BinDir;
using testsupport::Json;
using testsupport::LiveViewer;
using testsupport::Rows;
using testsupport::ScriptedViewer;

using Env = std::vector<std::pair<std::string, std::string>>;

// "line 0" to "line N-1"; 50000 of them fill many read windows.
std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// The shim, preloaded, failing reads of the file whose path ends with name.
Env FailingReads(const std::string& name, Env more = {}) {
  std::string asan = "verify_asan_link_order=0";
  if (const char* have = std::getenv("ASAN_OPTIONS"); have && *have) asan = std::string(have) + ":" + asan;
  Env env = {{"LD_PRELOAD", (BinDir() / "libfailing_reads_shim.so").string()},
             {"ORVELA_TEST_FAIL_FILE", "/" + name},
             {"ASAN_OPTIONS", asan}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

long long LineCount(const Json& s) { return s["view"]["line_count"].asInt(); }
bool ReadError(const Json& s) { return s["view"]["read_error"].asBool(); }

void ExpectEmptyRows(const Json& s) {
  for (const std::string& row : Rows(s)) EXPECT_EQ(row, "");
}

void ExpectRowsFrom(const Json& s, int first) {
  auto rows = Rows(s);
  ASSERT_FALSE(rows.empty());
  for (std::size_t r = 0; r < rows.size(); ++r)
    EXPECT_EQ(rows[r], "line " + std::to_string(first + static_cast<int>(r))) << "row " << r;
}

void ExpectLiveEnd(LiveViewer& v) {
  LiveViewer::End end = v.finish();
  faults::ExpectCleanEnd(end.timedOut, end.signal, end.err);
  EXPECT_EQ(end.exitCode, 0) << end.err;
}

TEST(ReadError, FailingAtStartIsFileNotFound) {
  ScriptedViewer v;
  auto file = v.writeFile("data.txt", Lines(10));
  testsupport::ProcessOptions options;
  options.env = FailingReads("data.txt", {{"ORVELA_TEST_FAIL_AFTER", "0"}});
  faults::ExpectNotFound(v.run({file.string()}, "dump\n", options));

  // The same file without failures is shown: the shim is what refused it.
  options.env = FailingReads("other.txt", {{"ORVELA_TEST_FAIL_AFTER", "0"}});
  faults::ExpectShown(v.run({file.string()}, "dump\n", options));
}

// Files of the system that open but whose reads fail with EIO.
TEST(ReadError, SystemFilesThatFailToReadAreFileNotFound) {
  ScriptedViewer v;
  int tried = 0;
  for (const char* path : {"/proc/self/mem", "/proc/self/pagemap",
                           "/sys/devices/software/power/autosuspend_delay_ms"}) {
    std::ifstream in(path, std::ios::binary);
    char c;
    // Only where the system behaves so here: the file exists and its read fails.
    if (!in.is_open() || in.read(&c, 1)) continue;
    ++tried;
    SCOPED_TRACE(path);
    faults::ExpectNotFound(v.run({path}, "dump\n"));
  }
  if (tried == 0) GTEST_SKIP() << "no file of the system fails its reads here";
}

// The first pass meets a bad area of the disk after a few windows: the
// index ends there, what lies before it is shown, rows it cannot read are
// empty.
TEST(ReadError, InTheFirstPassTheIndexStopsAndTheViewerRuns) {
  ScriptedViewer folder;
  auto file = folder.writeFile("data.txt", Lines(50000));
  LiveViewer v(folder.executable(), {file.string()},
               FailingReads("data.txt", {{"ORVELA_TEST_FAIL_FROM", "300000"}}));
  Json s = v.state();
  EXPECT_TRUE(ReadError(s));
  EXPECT_GT(LineCount(s), 0);
  EXPECT_LT(LineCount(s), 300000 / 10);
  ExpectRowsFrom(s, 0);
  v.send("key End");
  s = v.state();
  EXPECT_EQ(s["view"]["top_line"].asInt(), LineCount(s) - s["view"]["visible_rows"].asInt());
  ExpectEmptyRows(s);
  ExpectLiveEnd(v);
}

// Ticks meet the failure where the first read window ends; once reads work
// again the next ticks go on from there.
TEST(ReadError, InATickTheIndexWaitsAndGoesOnOnceReadsWork) {
  ScriptedViewer folder;
  auto file = folder.writeFile("data.txt", Lines(50000));
  const fs::path failing = folder.dir() / "failing";
  LiveViewer v(folder.executable(), {file.string()},
               FailingReads("data.txt", {{"ORVELA_TEST_FAIL_SWITCH", failing.string()},
                                         {"ORVELA_HEADLESS_READ_COST_MS", "1"}}));
  Json s = v.state();
  ASSERT_TRUE(s["view"]["timer"].asBool());
  ASSERT_FALSE(ReadError(s));
  const long long before = LineCount(s);
  std::ofstream(failing) << "on";
  for (int i = 0; i < 5; ++i) v.send("tick 20000");
  s = v.state();
  EXPECT_TRUE(ReadError(s));
  EXPECT_TRUE(s["view"]["timer"].asBool());
  const long long stuck = LineCount(s);
  EXPECT_GE(stuck, before);
  EXPECT_LT(stuck, 50000);
  v.send("tick 20000");
  EXPECT_EQ(LineCount(v.state()), stuck) << "no read works, nothing is indexed";
  fs::remove(failing);
  for (int i = 0; i < 100 && LineCount(s) < 50000; ++i) {
    v.send("tick 200000");
    s = v.state();
  }
  // The line that the failure cut is read again from its start once reads
  // work, so it stays one entry.
  EXPECT_GE(LineCount(s), 50000);
  EXPECT_LE(LineCount(s), 50001);
  v.send("key End");
  auto rows = Rows(v.state());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "line 49999");
  ExpectLiveEnd(v);
}

// A composition whose reads fail shows empty rows; the next one that can
// read shows the lines again.
TEST(ReadError, InACompositionTheRowsAreEmptyUntilReadsWork) {
  ScriptedViewer folder;
  auto file = folder.writeFile("data.txt", Lines(50000));
  const fs::path failing = folder.dir() / "failing";
  LiveViewer v(folder.executable(), {file.string()},
               FailingReads("data.txt", {{"ORVELA_TEST_FAIL_SWITCH", failing.string()}}));
  Json s = v.state();
  ASSERT_EQ(LineCount(s), 50000);
  ExpectRowsFrom(s, 0);
  std::ofstream(failing) << "on";
  v.send("key End");
  s = v.state();
  EXPECT_TRUE(ReadError(s));
  ExpectEmptyRows(s);
  v.send("key Home");
  ExpectEmptyRows(v.state());
  fs::remove(failing);
  v.send("key Down");
  s = v.state();
  ExpectRowsFrom(s, 1);
  EXPECT_TRUE(ReadError(s)) << "the flag tells that a read has failed";
  ExpectLiveEnd(v);
}

// A settings look-up whose read fails, at its open or in its scan, gives the
// defaults.
TEST(ReadError, InASettingsLookupTheDefaultsApply) {
  ScriptedViewer v;
  v.setSettings("[Tab]\nNumSpaces=9\n[Font]\nnSize=30\n");
  auto file = v.writeFile("data.txt", "\tx\n");
  auto font = [](const Json& s) { return s["view"]["font"]["height"].asInt(); };
  const Json set = v.run({file.string()}, "dump\n").lastState();
  ASSERT_EQ(set["view"]["tab_size"].asInt(), 9) << "the settings are read without the failure";
  for (const char* after : {"0", "1"}) {
    SCOPED_TRACE(std::string("reads before the failure: ") + after);
    testsupport::ProcessOptions options;
    options.env = FailingReads("Orvela.INI", {{"ORVELA_TEST_FAIL_AFTER", after}});
    auto r = v.run({file.string()}, "dump\n", options);
    faults::ExpectShown(r);
    const Json s = r.lastState();
    EXPECT_EQ(s["view"]["tab_size"].asInt(), 4);
    EXPECT_NE(font(s), font(set));
    EXPECT_FALSE(ReadError(s)) << "the viewed file was read";
    EXPECT_EQ(Rows(s)[0], "    x");
  }
}

// A settings file that is a link to a file of the system whose reads fail.
TEST(ReadError, ASettingsFileThatCannotBeReadGivesTheDefaults) {
  ScriptedViewer v;
  std::ifstream mem("/proc/self/mem", std::ios::binary);
  char c;
  if (!mem.is_open() || mem.read(&c, 1)) GTEST_SKIP() << "/proc/self/mem reads here";
  fs::create_symlink("/proc/self/mem", v.dir() / "Orvela.INI");
  auto file = v.writeFile("data.txt", "\tx\n");
  auto r = v.run({file.string()}, "dump\n");
  faults::ExpectShown(r);
  EXPECT_EQ(r.lastState()["view"]["tab_size"].asInt(), 4);
  EXPECT_EQ(Rows(r.lastState())[0], "    x");
}

// "No data now" from a read ends the data for now: nothing waits.
TEST(BlockingRead, NoDataNowIsTheEndOfTheDataForNow) {
  ScriptedViewer folder;
  auto file = folder.writeFile("data.txt", Lines(50000));
  const fs::path failing = folder.dir() / "failing";
  LiveViewer v(folder.executable(), {file.string()},
               FailingReads("data.txt", {{"ORVELA_TEST_FAIL_SWITCH", failing.string()},
                                         {"ORVELA_TEST_FAIL_ERRNO", "EAGAIN"}}));
  Json s = v.state();
  ASSERT_EQ(LineCount(s), 50000);
  std::ofstream(failing) << "on";
  v.send("key End");
  s = v.state();
  ExpectEmptyRows(s);
  EXPECT_FALSE(ReadError(s)) << "no data now is no error";
  fs::remove(failing);
  v.send("key Up");
  s = v.state();
  ExpectRowsFrom(s, static_cast<int>(s["view"]["top_line"].asInt()));
  ExpectLiveEnd(v);
}

// A regular file that is a stream of events (it polls as readable only, as
// /proc/kmsg does) is refused before anything is read from it.
TEST(BlockingRead, AStreamOfEventsIsRefusedUnread) {
  ScriptedViewer v;
  auto file = v.writeFile("events.txt", Lines(10));
  testsupport::ProcessOptions options;
  // Every read of it would fail: the refusal must come before any read.
  options.env = FailingReads("events.txt", {{"ORVELA_TEST_POLL_EVENTS", "1"}, {"ORVELA_TEST_FAIL_AFTER", "0"}});
  faults::ExpectNotFound(v.run({file.string()}, "dump\n", options));
}

TEST(BlockingRead, TheKernelLogIsRefused) {
  if (::access("/proc/kmsg", R_OK) != 0) GTEST_SKIP() << "/proc/kmsg cannot be opened here (needs root)";
  ScriptedViewer v;
  testsupport::ProcessOptions options;
  options.timeout = std::chrono::seconds(20);
  faults::ExpectNotFound(v.run({"/proc/kmsg"}, "dump\n", options));
}

}  // namespace
