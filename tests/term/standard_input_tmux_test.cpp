// Standard input ("-") in a real terminal: data from a pipe, keys from the
// terminal. A pipe that ends, one whose writer sleeps between lines, one that
// never ends, a spool that runs out of space, and standard input that is the
// terminal itself.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>

#include "tests/term/tmux_session.h"

namespace orvela::test {
namespace {

namespace fs = std::filesystem;

// The text of screen line y inside the frame's border, trailing blanks cut.
std::string Row(const std::vector<std::string>& screen, int y) {
  if (y >= static_cast<int>(screen.size())) return "";
  auto columns = ScreenColumns(screen[y]);
  std::string text;
  for (int x = 1; x <= 77 && x < static_cast<int>(columns.size()); ++x) text += columns[x];
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class StandardInputInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const char* bin = std::getenv("ORVELA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    char pattern[] = "/tmp/orvela-stdin-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    exe_ = dir_ + "/orvela";
    fs::copy_file(fs::path(bin) / "orvela", exe_);
  }
  void TearDown() override {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // writer | orvela -, on the terminal window system; with a spool folder,
  // that is its $TMPDIR.
  std::string piped(const std::string& writer, const std::string& spoolFolder = "") {
    return writer + " | env -u DISPLAY LANG=C.UTF-8 LC_ALL= TERM=tmux-256color ORVELA_UI=terminal " +
           (spoolFolder.empty() ? std::string() : "TMPDIR=" + ShellQuote(spoolFolder) + " ") + ShellQuote(exe_) + " -";
  }
  // A tmpfs of the size mounted on a new folder in the test's own; empty,
  // with the reason in why, where mounting is not permitted.
  std::string smallTmpfs(const char* size, std::string& why) {
    const std::string folder = dir_ + "/t";
    fs::create_directory(folder);
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why = std::string("a tmpfs cannot be mounted here (") + std::strerror(errno) +
            "); the test needs root, or a user allowed to mount";
      return "";
    }
    mounted_ = folder;
    return folder;
  }
  bool rowShows(TmuxSession& tmux, int y, const std::string& text) {
    return tmux.waitFor([&](const std::vector<std::string>& s) { return Row(s, y) == text; });
  }
  // The number n of a row "n<number>", or -1.
  static long Numbered(const std::string& row) { return row.size() > 1 && row[0] == 'n' ? std::atol(row.c_str() + 1) : -1; }

  std::string dir_, exe_, mounted_;
};

TEST_F(StandardInputInTmux, APipeThatEnds) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(piped("seq 1 1000")));
  ASSERT_TRUE(rowShows(tmux, 1, "1")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, "22")) << tmux.dump();
  tmux.keys({"End"});
  EXPECT_TRUE(rowShows(tmux, 22, "1000")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 1, "979")) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0) << tmux.dump();
}

// Lines that arrive while the viewer waits show without a key.
TEST_F(StandardInputInTmux, AWriterThatSleepsBetweenLines) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(piped("(echo first; sleep 1; echo second; sleep 1; echo third)")));
  ASSERT_TRUE(rowShows(tmux, 1, "first")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 2, "second")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 3, "third")) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0) << tmux.dump();
}

// The viewer stays responsive; End goes to the last line found so far, and
// later to a later one.
TEST_F(StandardInputInTmux, APipeThatNeverEnds) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(piped("i=0; while :; do i=$((i+1)); echo n$i; sleep 0.002; done")));
  ASSERT_TRUE(rowShows(tmux, 1, "n1")) << tmux.dump();
  long last = -1;
  for (int round = 0; round < 2; ++round) {
    // Enough has arrived to fill more than a page.
    ASSERT_TRUE(tmux.waitFor([&](const std::vector<std::string>&) {
      tmux.keys({"End"});
      return tmux.waitFor([&](const std::vector<std::string>& s) { return Numbered(Row(s, 22)) > last + 22; },
                          std::chrono::milliseconds(300));
    })) << tmux.dump();
    const long now = Numbered(Row(tmux.screen(), 22));
    EXPECT_GT(now, last);
    EXPECT_EQ(Numbered(Row(tmux.screen(), 1)), now - 21) << tmux.dump();
    last = now;
  }
  tmux.keys({"Escape"});
  // The writer ends on its next line, once nobody reads the pipe.
  EXPECT_EQ(tmux.waitExit(), 0) << tmux.dump();
}

// The status line names standard input and says when it has ended.
TEST_F(StandardInputInTmux, TheStatusLineSaysWhetherTheInputHasEnded) {
  std::ofstream(dir_ + "/Orvela.INI") << "[View]\nStatusLine=1\n";
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(piped("(seq 1 5; sleep 1; seq 6 8)")));
  EXPECT_TRUE(tmux.waitForText("standard input (reading)  lines 1-5 of 5")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("standard input (input ended)  lines 1-8 of 8")) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0) << tmux.dump();
}

// Follow mode on input that keeps arriving shows each new line at the
// bottom without a key; once left, the page stays while indexing goes on.
TEST_F(StandardInputInTmux, FollowModeFollowsArrivingInput) {
  std::ofstream(dir_ + "/Orvela.INI") << "[View]\nStatusLine=1\n";
  const std::string go1 = dir_ + "/go1", go2 = dir_ + "/go2", go3 = dir_ + "/go3";
  auto waitFor = [](const std::string& file) { return "while [ ! -e " + ShellQuote(file) + " ]; do sleep 0.02; done; "; };
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(piped("(seq 1 30; " + waitFor(go1) + "seq 31 60; " + waitFor(go2) + "seq 61 90; " + waitFor(go3) + ")")));
  ASSERT_TRUE(rowShows(tmux, 1, "1")) << tmux.dump();
  tmux.keys({"F"});
  EXPECT_TRUE(rowShows(tmux, 21, "30")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("standard input (reading)  lines 10-30 of 30  100%  follow")) << tmux.dump();
  std::ofstream(go1).put('\n');
  EXPECT_TRUE(rowShows(tmux, 21, "60")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 1, "40")) << tmux.dump();
  tmux.keys({"Up"});  // leaves follow mode
  EXPECT_TRUE(tmux.waitForText("standard input (reading)  lines 39-59 of 60")) << tmux.dump();
  std::ofstream(go2).put('\n');
  EXPECT_TRUE(tmux.waitForText("standard input (reading)  lines 39-59 of 90")) << tmux.dump();
  EXPECT_EQ(Row(tmux.screen(), 1), "39") << tmux.dump();
  std::ofstream(go3).put('\n');  // the writer ends
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0) << tmux.dump();
}

// $TMPDIR on a tmpfs of 1 MiB, and more than that arrives: reading stops,
// the user is told why, and every line read is still there to see.
TEST_F(StandardInputInTmux, ASpoolThatRunsOutOfSpaceKeepsWhatWasReadAndSaysWhy) {
  std::string why;
  const std::string small = smallTmpfs("1m", why);
  if (small.empty()) GTEST_SKIP() << why;
  std::ofstream(dir_ + "/Orvela.INI") << "[Alloc]\nMaxNumLines=1000000\n";
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(piped("seq 1 1000000", small)));  // 6.9 MB
  // The box says how much was read, where, and why no more. How much fits
  // depends on where the pipe's reads cut the writes: a piece of at most
  // 64 KiB that does not fit whole is not counted, so up to that much less
  // than the 1 MiB is kept.
  const std::string told = "Reading stopped after ";
  long stored = -1;
  ASSERT_TRUE(tmux.waitFor([&](const std::vector<std::string>& s) {
    for (const std::string& row : s) {
      const std::size_t at = row.find(told);
      if (at == std::string::npos || row.find(" bytes: the temporary file in", at) == std::string::npos) continue;
      stored = std::atol(row.c_str() + at + told.size());
      return true;
    }
    return false;
  })) << tmux.dump();
  EXPECT_GT(stored, 1048576 - 65536) << tmux.dump();
  EXPECT_LE(stored, 1048576) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText(small + " cannot grow (No space left on device)")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("[ OK ]")) << tmux.dump();
  tmux.keys({"Enter"});
  EXPECT_TRUE(rowShows(tmux, 1, "1")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, "22")) << tmux.dump();
  // The spool held about 1 MiB of it: lines up to about 165 000. Their
  // last one may be cut where the space ran out.
  tmux.keys({"End"});
  ASSERT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) { return Numbered("n" + Row(s, 21)) > 100000; }))
      << tmux.dump();
  const std::vector<std::string> screen = tmux.screen();
  const long last = Numbered("n" + Row(screen, 21));
  EXPECT_LT(last, 170000) << tmux.dump();
  for (int y = 1; y <= 21; ++y) EXPECT_EQ(Numbered("n" + Row(screen, y)), last - 21 + y) << tmux.dump();
  const std::string next = std::to_string(last + 1);
  const std::string cut = Row(screen, 22);
  EXPECT_FALSE(cut.empty()) << tmux.dump();
  EXPECT_EQ(next.rfind(cut, 0), 0u) << "the last row is the start of line " << next << "\n" << tmux.dump();
  // Nothing is left in the folder once the viewer has ended.
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0) << tmux.dump();
  EXPECT_TRUE(fs::is_empty(small));
}

TEST_F(StandardInputInTmux, StandardInputThatIsTheTerminalIsRefused) {
  TmuxSession tmux(80, 24);
  const std::string err = dir_ + "/err.txt";
  ASSERT_TRUE(tmux.run("env -u DISPLAY TERM=tmux-256color ORVELA_UI=terminal " + ShellQuote(exe_) + " - 2>" +
                       ShellQuote(err)));
  EXPECT_EQ(tmux.waitExit(), 1) << tmux.dump();
  EXPECT_TRUE(WaitForFileText(err, "orvela: -: standard input is a terminal")) << ReadFile(err);
}

}  // namespace
}  // namespace orvela::test
