// Standard input ("-") in a real terminal: data from a pipe, keys from the
// terminal. A pipe that ends, one whose writer sleeps between lines, one that
// never ends, and standard input that is the terminal itself.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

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
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // writer | orvela -, on the terminal window system.
  std::string piped(const std::string& writer) {
    return writer + " | env -u DISPLAY LANG=C.UTF-8 LC_ALL= TERM=tmux-256color ORVELA_UI=terminal " +
           ShellQuote(exe_) + " -";
  }
  bool rowShows(TmuxSession& tmux, int y, const std::string& text) {
    return tmux.waitFor([&](const std::vector<std::string>& s) { return Row(s, y) == text; });
  }
  // The number n of a row "n<number>", or -1.
  static long Numbered(const std::string& row) { return row.size() > 1 && row[0] == 'n' ? std::atol(row.c_str() + 1) : -1; }

  std::string dir_, exe_;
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
