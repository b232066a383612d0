// The terminal window system in a real terminal (a tmux pane), driven through
// a small program that uses it directly.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/term/tmux_session.h"

namespace orvela::test {
namespace {

namespace fs = std::filesystem;

// Strings rather than single chars, because each of these symbols takes three bytes in UTF-8.
const std::string kThumb = "\u2588";
const std::string kTrack = "\u2591";

// Gives each test its own temporary directory and the command lines to start the driver. A test
// acts on the pane with keys, bytes or signals and then looks at two things: the screen tmux holds
// and the log the driver writes. Both change asynchronously, so tests wait for a text before they
// read the rest.
class DriverInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing tmux skips the test, but a missing driver or ORVELA_BIN_DIR fails it, so a broken
    // build setup does not pass unnoticed.
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const char* bin = std::getenv("ORVELA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    driver_ = std::string(bin) + "/orvela_term_driver";
    ASSERT_TRUE(fs::exists(driver_)) << driver_;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvela-term-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/log.txt";
  }
  void TearDown() override {
    // dir_ is still empty when SetUp stopped before creating the directory, since TearDown runs in
    // that case too.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The shell command that runs the driver with these arguments.
  std::string command(const std::string& args, const std::string& term = "tmux-256color") {
    // LC_ALL is emptied because a value inherited from the caller would override LANG. The args go
    // in unquoted so that they can hold several words; callers quote any single word that needs
    // it.
    return "env LANG=C.UTF-8 LC_ALL= TERM=" + term + " " + ShellQuote(driver_) + " --log " +
           ShellQuote(log_) + " " + args;
  }
  // The same inside a shell that reports whether the terminal modes came
  // back unchanged and the exit status, then waits.
  std::string wrapped(const std::string& args, const std::string& term = "tmux-256color") {
    // Ctrl-C reaches the whole foreground process group. The do-nothing trap lets the shell
    // survive it, while the driver still gets the default action, because a caught signal is reset
    // in a child and an ignored one is not. No core files are left by the fatal signals, and the
    // final sleep keeps the pane open for reading. MODES-SAME is printed before STATUS, so a test
    // that has seen the status needs only a short wait for the modes.
    return "sh -c " + ShellQuote("trap : INT; ulimit -c 0; before=$(stty -g); " + command(args, term) +
                                 "; s=$?; after=$(stty -g); "
                                 "[ \"$before\" = \"$after\" ] && echo MODES-SAME; "
                                 "echo STATUS=$s; exec sleep 600");
  }
  std::string writeText(const std::string& content) {
    std::string path = dir_ + "/text.txt";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is used. A second call in one test overwrites the first text.
    std::ofstream(path) << content;
    return path;
  }
  bool started() { return WaitForFileText(log_, "ready\n"); }
  // Returns -1 when the log has no pid yet. Callers must check for that before kill, where -1
  // addresses every process the user may signal.
  int driverPid() {
    std::string log = ReadFile(log_);
    auto at = log.find("pid ");
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + 4));
  }
  // The terminal's flags once the program has given it back.
  void expectTerminalGivenBack(TmuxSession& tmux) {
    // In order: the normal screen is shown, the cursor is visible, cursor keys send their normal
    // sequences, and no mouse reporting is left on.
    EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.display("#{cursor_flag}"), "1");
    EXPECT_EQ(tmux.display("#{keypad_cursor_flag}"), "0");
    EXPECT_EQ(tmux.display("#{mouse_standard_flag}#{mouse_any_flag}#{mouse_button_flag}"), "000");
  }

  std::string driver_, dir_, log_;
};

TEST_F(DriverInTmux, DefaultFrameFillsTheTerminalWithBorderAndScrollBar) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.run(command("--vscroll")));
  ASSERT_TRUE(started());
  ASSERT_TRUE(tmux.waitForText("row 21")) << tmux.dump();
  std::string log = ReadFile(log_);
  EXPECT_NE(log.find("frame 0 0 80 24\n"), std::string::npos) << log;
  // The border takes one column or line on each side: 80 - 2 and 24 - 2. The scroll bar's column
  // is still counted in this size.
  EXPECT_NE(log.find("client 78 22\n"), std::string::npos) << log;

  auto screen = tmux.screen();
  ASSERT_EQ(screen.size(), 24u);
  auto top = ScreenColumns(screen[0]), bottom = ScreenColumns(screen[23]);
  ASSERT_EQ(top.size(), 80u);
  EXPECT_EQ(top[0], "\u250C");
  EXPECT_EQ(top[79], "\u2510");
  EXPECT_EQ(bottom[0], "\u2514");
  EXPECT_EQ(bottom[79], "\u2518");
  for (int y = 1; y <= 22; ++y) {
    auto row = ScreenColumns(screen[y]);
    ASSERT_EQ(row.size(), 80u) << y;
    EXPECT_EQ(row[0], "\u2502") << y;
    EXPECT_EQ(row[79], "\u2502") << y;
    // One row per line of text, one cell per row height.
    EXPECT_EQ(screen[y].substr(3, std::string("row " + std::to_string(y - 1)).size()),
              "row " + std::to_string(y - 1));
    // At position 0 the thumb is a single cell at the top of the bar, with track on the 21 cells
    // below.
    EXPECT_EQ(row[78], y == 1 ? kThumb : kTrack) << y;
  }
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(DriverInTmux, ThumbFollowsThePositionAndTheWheelScrolls) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command("--vscroll")));
  ASSERT_TRUE(started());
  // The argument is a screen line, so the bar runs from 1 to 22. The sizes are tested before
  // indexing because a poll may see a screen that is not fully drawn.
  auto thumbAt = [&](int line) {
    return tmux.waitFor([&](const std::vector<std::string>& s) {
      return s.size() == 24 && ScreenColumns(s[line]).size() == 80 && ScreenColumns(s[line])[78] == kThumb;
    });
  };
  ASSERT_TRUE(thumbAt(1)) << tmux.dump();
  tmux.keys({"End"});  // position 100 of 0..100: the last row
  EXPECT_TRUE(thumbAt(22)) << tmux.dump();
  tmux.keys({"Home", "NPage", "NPage", "NPage", "NPage", "NPage"});  // 50: the middle
  EXPECT_TRUE(thumbAt(12)) << tmux.dump();
  // Wheel down, as the terminal reports it: three lines per step.
  tmux.bytes("\x1b[Ma!!");
  ASSERT_TRUE(WaitForFileText(log_, "pos 53\n")) << ReadFile(log_);
  tmux.bytes("\x1b[M`!!");
  // Waits for the last of the three upward steps, so the log read next holds the whole exchange.
  ASSERT_TRUE(WaitForFileText(log_, "vscroll 0 0\npos 50\n")) << ReadFile(log_);
  std::string log = ReadFile(log_);
  // The comparison starts at the first scroll line and must match to the end of the log, so an
  // extra or missing step fails. The earlier paging keys must not log any such line.
  std::string wheel = log.substr(log.find("vscroll"));
  // Each wheel report becomes three single scrolls, code 1 down and 0 up, and each moves the
  // position by one: 50 to 53 and back.
  EXPECT_EQ(wheel,
            "vscroll 1 0\npos 51\nvscroll 1 0\npos 52\nvscroll 1 0\npos 53\n"
            "vscroll 0 0\npos 52\nvscroll 0 0\npos 51\nvscroll 0 0\npos 50\n");
  EXPECT_TRUE(thumbAt(12)) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

// The same key presses must arrive whether the terminal description names
// the modified keys (tmux-256color) or not (screen: they are bound by their
// usual sequences).
class KeysInTmux : public DriverInTmux, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeysInTmux, KeysArriveAsVirtualKeysWithModifiers) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command("", GetParam())));
  ASSERT_TRUE(started());
  struct Press {
    const char* tmuxKey;
    const char* logged;
  };
  // The last number adds up the modifiers: 1 for Shift, 2 for Control, 4 for Alt, so C-S-Up gives
  // 3. Letters log the same code in either case, and only the Shift bit tells A from a. Keep the
  // expected lines distinct, or an earlier key could satisfy the wait for a later one.
  const Press presses[] = {
      {"Up", "key 0x26 0"},       {"Down", "key 0x28 0"},       {"Left", "key 0x25 0"},
      {"Right", "key 0x27 0"},    {"PPage", "key 0x21 0"},      {"NPage", "key 0x22 0"},
      {"Home", "key 0x24 0"},     {"End", "key 0x23 0"},        {"C-NPage", "key 0x22 2"},
      {"C-PPage", "key 0x21 2"},  {"C-Left", "key 0x25 2"},     {"C-Right", "key 0x27 2"},
      {"S-NPage", "key 0x22 1"},  {"M-NPage", "key 0x22 4"},    {"C-S-Up", "key 0x26 3"},
      {"a", "key 0x41 0"},        {"A", "key 0x41 1"},          {"7", "key 0x37 0"},
      {"Enter", "key 0x0D 0"},    {"Tab", "key 0x09 0"},        {"Space", "key 0x20 0"},
      {"C-b", "key 0x42 2"},      {"M-x", "key 0x58 4"},        {"BTab", "key 0x09 1"},
  };
  for (const Press& p : presses) {
    tmux.keys({p.tmuxKey});
    EXPECT_TRUE(WaitForFileText(log_, std::string(p.logged) + "\n")) << p.tmuxKey << "\n" << ReadFile(log_);
  }
  // A sequence that names no key is dropped whole: no Escape, no characters.
  tmux.bytes("\x1b[99;9~");
  // This key serves as a marker: once it is logged, anything the unknown sequence produced would
  // stand before it.
  tmux.keys({"q"});
  ASSERT_TRUE(WaitForFileText(log_, "key 0x51 0\n"));
  std::string log = ReadFile(log_);
  // The tail starts at the line of BTab, which therefore has to remain the last entry of the
  // table.
  std::string tail = log.substr(log.find("key 0x09 1\n"));
  EXPECT_EQ(tail, "key 0x09 1\nkey 0x51 0\n") << log;

  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0) << ReadFile(log_) << tmux.dump();
  EXPECT_NE(ReadFile(log_).find("key 0x1B 0\nend\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeysInTmux, ::testing::Values("tmux-256color", "screen"));

TEST_F(DriverInTmux, EscapeGivesTheTerminalBack) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(wrapped("--vscroll")));
  ASSERT_TRUE(started());
  ASSERT_TRUE(tmux.waitForText("row 0")) << tmux.dump();
  // Shows that the alternate screen was really in use, so that finding it off later means
  // something.
  EXPECT_EQ(tmux.display("#{alternate_on}"), "1");
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitForText("STATUS=0")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("MODES-SAME", std::chrono::seconds(1))) << tmux.dump();
  expectTerminalGivenBack(tmux);
}

// One way for the driver to end. With a nonzero signal the key is not used.
struct EndCase {
  const char* name;
  int signal;      // sent with kill; 0: a key
  const char* key;  // tmux key that ends the driver
  int status;       // as the shell reports it
  // Text that must be on the screen afterwards; an empty string leaves this check out.
  const char* screenText;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class AbnormalEnd : public DriverInTmux, public ::testing::WithParamInterface<EndCase> {};

TEST_P(AbnormalEnd, TerminalIsGivenBack) {
  const EndCase& c = GetParam();
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(wrapped("--vscroll")));
  ASSERT_TRUE(started());
  ASSERT_TRUE(tmux.waitForText("row 0")) << tmux.dump();
  if (c.signal != 0) {
    // The pane's own process is the wrapping shell, so the driver's pid has to come from its log.
    int pid = driverPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
  } else {
    tmux.keys({c.key});
  }
  // A shell reports death by signal as 128 plus its number: SIGTERM is 15, so the text is
  // STATUS=143.
  ASSERT_TRUE(tmux.waitForText("STATUS=" + std::to_string(c.status))) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("MODES-SAME", std::chrono::seconds(1))) << tmux.dump();
  if (c.screenText[0] != '\0') {
    // The message must reach the normal screen: what is written on the alternate screen disappears
    // when the terminal is given back.
    EXPECT_TRUE(tmux.waitForText(c.screenText, std::chrono::seconds(1))) << tmux.dump();
  }
  expectTerminalGivenBack(tmux);
}

// Every signal whose default action ends the process, sent from outside,
// and the faults that raise them from inside: the terminal is given back,
// and the same signal ends the program, so the shell sees its true status.
INSTANTIATE_TEST_SUITE_P(
    Ends, AbnormalEnd,
    ::testing::Values(EndCase{"sigterm", SIGTERM, "", 128 + SIGTERM, ""},
                      EndCase{"sighup", SIGHUP, "", 128 + SIGHUP, ""},
                      EndCase{"ctrl_c", 0, "C-c", 128 + SIGINT, ""},
                      EndCase{"exception", 0, "x", 128 + SIGABRT, "deliberate failure"},
                      EndCase{"segfault", 0, "f", 128 + SIGSEGV, ""},
                      EndCase{"stack_overflow", 0, "o", 128 + SIGSEGV, ""},
                      EndCase{"abort", 0, "k", 128 + SIGABRT, ""},
                      EndCase{"sigquit", SIGQUIT, "", 128 + SIGQUIT, ""},
                      EndCase{"sigill", SIGILL, "", 128 + SIGILL, ""},
                      EndCase{"sigtrap", SIGTRAP, "", 128 + SIGTRAP, ""},
                      EndCase{"sigabrt", SIGABRT, "", 128 + SIGABRT, ""},
                      EndCase{"sigbus", SIGBUS, "", 128 + SIGBUS, ""},
                      EndCase{"sigfpe", SIGFPE, "", 128 + SIGFPE, ""},
                      EndCase{"sigusr1", SIGUSR1, "", 128 + SIGUSR1, ""},
                      EndCase{"sigsegv", SIGSEGV, "", 128 + SIGSEGV, ""},
                      EndCase{"sigusr2", SIGUSR2, "", 128 + SIGUSR2, ""},
                      EndCase{"sigpipe", SIGPIPE, "", 128 + SIGPIPE, ""},
                      EndCase{"sigalrm", SIGALRM, "", 128 + SIGALRM, ""},
                      EndCase{"sigstkflt", SIGSTKFLT, "", 128 + SIGSTKFLT, ""},
                      EndCase{"sigxcpu", SIGXCPU, "", 128 + SIGXCPU, ""},
                      EndCase{"sigxfsz", SIGXFSZ, "", 128 + SIGXFSZ, ""},
                      EndCase{"sigvtalrm", SIGVTALRM, "", 128 + SIGVTALRM, ""},
                      EndCase{"sigprof", SIGPROF, "", 128 + SIGPROF, ""},
                      EndCase{"sigio", SIGIO, "", 128 + SIGIO, ""},
                      EndCase{"sigpwr", SIGPWR, "", 128 + SIGPWR, ""},
                      EndCase{"sigsys", SIGSYS, "", 128 + SIGSYS, ""},
                      EndCase{"sigrtmin", SIGRTMIN, "", 128 + SIGRTMIN, ""},
                      EndCase{"sigrtmax", SIGRTMAX, "", 128 + SIGRTMAX, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverInTmux, MessageBoxOnAnEmptyScreenClosesWithEnterSpaceOrEscape) {
  for (const char* key : {"Enter", "Space", "Escape"}) {
    TmuxSession tmux(80, 24);
    std::string args = "--box-first " + ShellQuote("File not found !");
    // Once through a shell that shows the terminal modes afterwards, else
    // with the exit status of the dead pane.
    bool viaShell = std::string(key) == "Enter";
    ASSERT_TRUE(tmux.run(viaShell ? wrapped(args) : command(args)));
    ASSERT_TRUE(tmux.waitForText("[ OK ]")) << tmux.dump();
    auto screen = tmux.screen();
    // Counts lines that are not wholly blank, so anything drawn outside the rows of the box raises
    // the number.
    int used = 0;
    for (const std::string& line : screen)
      if (line.find_first_not_of(' ') != std::string::npos) ++used;
    // Just the box: top line with the caption, blank, text, blank, button, bottom.
    EXPECT_EQ(used, 6) << tmux.dump();
    EXPECT_TRUE(tmux.waitForText(" Folium ", std::chrono::seconds(1)));
    // The box is centred.
    ASSERT_EQ(screen.size(), 24u);
    auto text = ScreenColumns(screen[11]);
    ASSERT_GE(text.size(), 50u) << tmux.dump();
    EXPECT_EQ(text[32], "F") << tmux.dump();
    EXPECT_EQ(text[30], "\u2502") << tmux.dump();
    EXPECT_EQ(text[49], "\u2502") << tmux.dump();
    tmux.keys({"a", "Down"});  // not for the box
    tmux.keys({key});
    if (viaShell) {
      ASSERT_TRUE(tmux.waitForText("STATUS=1")) << tmux.dump();
      EXPECT_TRUE(tmux.waitForText("MODES-SAME", std::chrono::seconds(1))) << tmux.dump();
      expectTerminalGivenBack(tmux);
    } else {
      // The box ends the driver with 1 whichever of the three keys closes it.
      EXPECT_EQ(tmux.waitExit(), 1) << key;
    }
  }
}

TEST_F(DriverInTmux, MessageBoxOverTheFrameTakesTheKeys) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command("--vscroll")));
  ASSERT_TRUE(started());
  tmux.keys({"m"});
  ASSERT_TRUE(tmux.waitForText("Hello from the box")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("row 0", std::chrono::seconds(1))) << "frame still shown\n" << tmux.dump();
  // Neither key may reach the frame under the box. A leaked x would make the driver abort, as the
  // exception case above relies on.
  tmux.keys({"Down", "x"});
  tmux.keys({"Escape"});
  ASSERT_TRUE(WaitForFileText(log_, "box closed\n")) << ReadFile(log_);
  ASSERT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    for (const auto& l : s)
      if (l.find("Hello from the box") != std::string::npos) return false;
    return true;
  })) << tmux.dump();
  std::string log = ReadFile(log_);
  // Must be checked before Down is pressed again below. That second press shows that the frame
  // does log this key once the box is gone, and the Escape that closed the box did not end the
  // program.
  EXPECT_EQ(log.find("key 0x28"), std::string::npos) << log;
  tmux.keys({"Down"});
  EXPECT_TRUE(WaitForFileText(log_, "key 0x28 0\n"));
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(DriverInTmux, ResizePlacesTheFrameAgainFromWhereItWasAsked) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command("--vscroll")));
  ASSERT_TRUE(started());
  ASSERT_TRUE(tmux.waitForText("row 21")) << tmux.dump();
  tmux.resize(60, 15);
  ASSERT_TRUE(WaitForFileText(log_, "configured 0 0 60 15\nclient 58 13\n")) << ReadFile(log_);
  ASSERT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return s.size() == 15 && ScreenColumns(s[14]).size() == 60 && ScreenColumns(s[14])[0] == "\u2514" &&
           s[13].find("row 12") != std::string::npos;
  })) << tmux.dump();
  // A change that keeps the frame where it is does not lose the asked size:
  // a larger terminal gives the frame its room back.
  tmux.keys({"u"});
  // The frame line logged at the start says 80 24, so this text can only come from the key press
  // after the resize.
  ASSERT_TRUE(WaitForFileText(log_, "frame 0 0 60 15\n")) << ReadFile(log_);
  tmux.resize(100, 30);
  // The frame grows past its first 80 by 24, because the default placement follows the size of the
  // terminal.
  ASSERT_TRUE(WaitForFileText(log_, "configured 0 0 100 30\n")) << ReadFile(log_);
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(DriverInTmux, SmallFrameIsPlacedAsAsked) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command("--frame 10 5 30 8 --style C80000 --title " + ShellQuote("My title"))));
  ASSERT_TRUE(started());
  ASSERT_TRUE(tmux.waitForText("My title")) << tmux.dump();
  auto screen = tmux.screen();
  // Title bar on the top line of the frame, box on the other sides.
  EXPECT_EQ(screen[5].substr(11, 8), "My title") << tmux.dump();
  EXPECT_EQ(screen[5].substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(ScreenColumns(screen[12])[10], "\u2514") << tmux.dump();
  EXPECT_EQ(ScreenColumns(screen[12])[39], "\u2518") << tmux.dump();
  // Byte 13 is column 11: ten blanks and then the three-byte border symbol. The six client lines
  // are 6 to 11, so "row 5" is the last.
  EXPECT_EQ(screen[6].substr(13, 5), "row 0") << tmux.dump();
  EXPECT_EQ(screen[11].substr(13, 5), "row 5") << tmux.dump();
  EXPECT_EQ(screen[13].find_first_not_of(' '), std::string::npos) << tmux.dump();
  EXPECT_NE(ReadFile(log_).find("client 28 6\n"), std::string::npos);
  // Without the title bar, the same frame has a box all round.
  tmux.keys({"w"});
  ASSERT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return s.size() > 5 && ScreenColumns(s[5]).size() > 10 && ScreenColumns(s[5])[10] == "\u250C";
  })) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(DriverInTmux, WideCombiningAndUnprintableCharactersKeepTheirCells) {
  TmuxSession tmux(80, 24);
  // Text has columns 1 to 77, between the border and the scroll bar at 78. After 76 characters a
  // wide one would need 77 and 78; after 75 it gets 76 and 77.
  std::string edge(76, 'x');
  std::string text = "\u6F22\u5B57abc\n"
                     "e\u0301tude|\n"
                     "a\x01" "b\x1b[2Jc|\n" +
                     edge + "\u6F22\n" + std::string(75, 'y') + "\u6F22\n";
  ASSERT_TRUE(tmux.run(command("--vscroll --text " + ShellQuote(writeText(text)))));
  ASSERT_TRUE(started());
  ASSERT_TRUE(tmux.waitForText("abc")) << tmux.dump();
  auto screen = tmux.screen();
  auto row0 = ScreenColumns(screen[1]);
  ASSERT_EQ(row0.size(), 80u) << tmux.dump();
  EXPECT_EQ(row0[1], "\u6F22");
  // ScreenColumns puts a wide character in its first column and an empty string in the second, so
  // indexes remain screen columns and a full line still has 80 entries.
  EXPECT_EQ(row0[2], "");
  EXPECT_EQ(row0[3], "\u5B57");
  EXPECT_EQ(row0[5], "a");
  auto row1 = ScreenColumns(screen[2]);
  EXPECT_EQ(row1[1], "e\u0301");
  EXPECT_EQ(row1[2], "t");
  EXPECT_EQ(row1[6], "|");
  auto row2 = ScreenColumns(screen[3]);
  // Each control character shows as one substitute; the escape sequence
  // after it is plain text and did nothing to the screen.
  EXPECT_EQ(row2[1], "a");
  EXPECT_EQ(row2[2], "\uFFFD");
  EXPECT_EQ(row2[3], "b");
  EXPECT_EQ(row2[4], "\uFFFD");
  EXPECT_EQ(row2[5], "[");
  EXPECT_EQ(row2[9], "|");
  // A wide character that would cross into the scroll bar is left out.
  auto row3 = ScreenColumns(screen[4]);
  ASSERT_EQ(row3.size(), 80u) << tmux.dump();
  EXPECT_EQ(row3[76], "x");
  EXPECT_EQ(row3[77], " ");
  EXPECT_EQ(row3[78], kTrack);
  EXPECT_EQ(row3[79], "\u2502");
  // One column earlier it fits exactly.
  auto row4 = ScreenColumns(screen[5]);
  ASSERT_EQ(row4.size(), 80u) << tmux.dump();
  EXPECT_EQ(row4[76], "\u6F22");
  EXPECT_EQ(row4[78], kTrack);
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(DriverInTmux, SuspendGivesTheTerminalBackAndResumeRedraws) {
  TmuxSession tmux(80, 24);
  // Job control needs an interactive shell.
  ASSERT_TRUE(tmux.run("env LANG=C.UTF-8 PS1='PROMPT$ ' bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux.waitForText("PROMPT$")) << tmux.dump();
  // The command is typed into the interactive shell, which makes the driver a job that can be
  // stopped and resumed.
  tmux.keys({command("--vscroll"), "Enter"});
  ASSERT_TRUE(tmux.waitForText("row 21")) << tmux.dump();
  tmux.keys({"C-z"});
  ASSERT_TRUE(tmux.waitForText("Stopped")) << tmux.dump();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.display("#{cursor_flag}"), "1");
  tmux.keys({"fg", "Enter"});
  // Leaving the alternate screen took the rows out of view, so seeing this text again means the
  // driver has redrawn them.
  ASSERT_TRUE(tmux.waitForText("row 21")) << tmux.dump();
  tmux.keys({"Down"});
  EXPECT_TRUE(WaitForFileText(log_, "key 0x28 0\n")) << ReadFile(log_);
  tmux.keys({"Escape"});
  // The pane's process is the shell, which goes on running, so the end of the driver is read from
  // its log instead of waiting for the pane to exit.
  EXPECT_TRUE(WaitForFileText(log_, "end\n")) << ReadFile(log_);
  // The shell's screen is back, with its prompt after the resumed job.
  EXPECT_TRUE(tmux.waitForText("PROMPT$ fg")) << tmux.dump();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
}

// Does not use the fixture, so it also runs where tmux is not installed.
TEST(TerminalRequired, WithoutATerminalTheDriverFailsWithAMessage) {
  const char* bin = std::getenv("ORVELA_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  CommandResult r = RunCommand({std::string(bin) + "/orvela_term_driver"});
  // Status 2 stands for a failed start, apart from 0 after Escape in the frame and 1 after a
  // message box.
  EXPECT_EQ(r.status, 2);
}

TEST_F(DriverInTmux, UnusableTerminalTypesFailWithAMessage) {
  struct Case {
    const char* type;
    const char* message;
  };
  for (const Case& c : {Case{"no-such-terminal-type", "\"no-such-terminal-type\" is not known"},
                        Case{"dumb", "\"dumb\" cannot move the cursor"}}) {
    TmuxSession tmux(80, 24);
    // The driver gives up at once here, so it runs in the wrapping shell, which keeps the pane and
    // the message readable. TERM is set for the driver's command only.
    ASSERT_TRUE(tmux.run(wrapped("", c.type)));
    ASSERT_TRUE(tmux.waitForText("STATUS=2")) << tmux.dump();
    EXPECT_TRUE(tmux.waitForText(c.message, std::chrono::seconds(1))) << tmux.dump();
    // A failed start must leave the terminal modes as they were, just like a normal end.
    EXPECT_TRUE(tmux.waitForText("MODES-SAME", std::chrono::seconds(1))) << tmux.dump();
  }
}

}  // namespace
}  // namespace orvela::test
