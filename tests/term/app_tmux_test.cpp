// The viewer itself in a real terminal (a tmux pane): the executable copied
// into a folder of its own, with its own settings file or none.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/term/tmux_session.h"

namespace orvela::test {
namespace {

namespace fs = std::filesystem;

const std::string kThumb = "\u2588";
const std::string kTrack = "\u2591";
const std::string kVertical = "\u2502";

// Lines "L0000 abcdefghij" to "L0999 abcdefghij".
std::string NumberedLines(int count) {
  std::string text;
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "L%04d abcdefghij\n", i);
    text += line;
  }
  return text;
}

std::string Numbered(int i) {
  char line[32];
  std::snprintf(line, sizeof line, "L%04d abcdefghij", i);
  return line;
}

// Columns first..last (inclusive) of a captured line, joined.
std::string Cells(const std::string& line, int first, int last) {
  auto columns = ScreenColumns(line);
  std::string out;
  for (int x = first; x <= last; ++x) out += x < static_cast<int>(columns.size()) ? columns[x] : " ";
  return out;
}

std::string Cell(const std::vector<std::string>& screen, int y, int x) {
  if (y >= static_cast<int>(screen.size())) return "?";
  auto columns = ScreenColumns(screen[y]);
  return x < static_cast<int>(columns.size()) ? columns[x] : " ";
}

// The text of screen line y inside the frame's border, trailing blanks cut.
std::string Row(const std::vector<std::string>& screen, int y, int lastColumn = 77) {
  if (y >= static_cast<int>(screen.size())) return "";
  std::string text = Cells(screen[y], 1, lastColumn);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class ViewerInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const char* bin = std::getenv("ORVELA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    fs::path built = fs::path(bin) / "orvela";
    ASSERT_TRUE(fs::exists(built)) << built;
    char pattern[] = "/tmp/orvela-view-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    exe_ = dir_ + "/orvela";
    fs::copy_file(built, exe_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void settings(const std::string& ini) { write("Orvela.INI", ini); }

  // The viewer on the terminal; ui "" leaves the choice to the program
  // (there is no display here).
  std::string command(const std::string& args, const std::string& ui = "terminal") {
    std::string env = "env -u DISPLAY LANG=C.UTF-8 LC_ALL= TERM=tmux-256color";
    if (!ui.empty()) env += " ORVELA_UI=" + ui;
    return env + " " + ShellQuote(exe_) + " " + args;
  }
  std::string wrapped(const std::string& args) {
    return "sh -c " + ShellQuote("trap : INT; before=$(stty -g); " + command(args) +
                                 "; s=$?; after=$(stty -g); "
                                 "[ \"$before\" = \"$after\" ] && echo MODES-SAME; "
                                 "echo STATUS=$s; exec sleep 600");
  }

  // Waits until screen line y shows text from column 1 on.
  bool rowShows(TmuxSession& tmux, int y, const std::string& text) {
    return tmux.waitFor([&](const std::vector<std::string>& s) { return Row(s, y).rfind(text, 0) == 0; });
  }
  bool thumbAt(TmuxSession& tmux, int y, int column = 78) {
    return tmux.waitFor([&](const std::vector<std::string>& s) { return Cell(s, y, column) == kThumb; });
  }

  std::string dir_, exe_;
};

TEST_F(ViewerInTmux, FirstScreenThenPagingAndColumns) {
  std::string data = write("data.txt", NumberedLines(1000));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  // Without settings the frame fills the terminal: a box, 22 rows of text,
  // the scroll bar in the view's rightmost column.
  ASSERT_TRUE(rowShows(tmux, 22, Numbered(21))) << tmux.dump();
  auto s = tmux.screen();
  EXPECT_EQ(Cell(s, 0, 0), "\u250C");
  EXPECT_EQ(Cell(s, 23, 79), "\u2518");
  for (int y = 1; y <= 22; ++y) {
    EXPECT_EQ(Row(s, y), Numbered(y - 1)) << y;
    EXPECT_EQ(Cell(s, y, 78), y == 1 ? kThumb : kTrack) << y;
    EXPECT_EQ(Cell(s, y, 79), kVertical) << y;
  }

  tmux.keys({"NPage"});  // one page: 22 lines
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(22))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, Numbered(43))) << tmux.dump();

  tmux.keys({"End"});  // the last full page: 1000 - 22
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(978))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, Numbered(999))) << tmux.dump();
  EXPECT_TRUE(thumbAt(tmux, 22)) << tmux.dump();

  tmux.keys({"Home"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  EXPECT_TRUE(thumbAt(tmux, 1)) << tmux.dump();

  tmux.keys({"C-NPage"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(978))) << tmux.dump();
  EXPECT_TRUE(thumbAt(tmux, 22)) << tmux.dump();

  tmux.keys({"Right", "Right"});  // two characters of every line dropped
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(978).substr(2))) << tmux.dump();
  tmux.keys({"C-Left"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(978))) << tmux.dump();

  tmux.keys({"C-PPage"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  // Shift and Alt forms have no entry: they move nothing.
  tmux.keys({"S-NPage", "M-NPage", "Down"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(1))) << tmux.dump();

  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

// The first pass made long: the failing-reads shim holds every read from
// 1 MiB on (but for the last MiB) while a gate file exists. The first page is
// on the terminal all the same, and is the screen the viewer shows once the
// gate opens and the pass has ended (its paint marks say when).
TEST_F(ViewerInTmux, FirstScreenIsDrawnBeforeTheFirstPassEnds) {
  const std::string shim = std::string(std::getenv("ORVELA_BIN_DIR")) + "/libfailing_reads_shim.so";
  if (!fs::exists(shim)) GTEST_SKIP() << "the failing-reads shim is not built";
  settings("[Alloc]\nMaxNumLines=1000000\n");
  std::string text;
  char line[32];
  for (int i = 0; text.size() < (8u << 20); ++i) {
    std::snprintf(line, sizeof line, "L%07d abcdefghij\n", i);
    text += line;
  }
  const std::string data = write("held.txt", text);
  const std::string gate = write("gate", "held\n"), marks = dir_ + "/marks";
  auto markCount = [&] {
    std::ifstream in(marks);
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l.empty() ? 0 : 1;
    return n;
  };
  auto row = [](int i) {
    char l[32];
    std::snprintf(l, sizeof l, "L%07d abcdefghij", i);
    return std::string(l);
  };
  TmuxSession tmux(80, 24);
  // A sanitizer build would refuse a library loaded ahead of its runtime.
  std::string asan = "verify_asan_link_order=0";
  if (const char* have = std::getenv("ASAN_OPTIONS"); have && *have) asan = std::string(have) + ":" + asan;
  const std::string env = "ASAN_OPTIONS=" + ShellQuote(asan) + " LD_PRELOAD=" + ShellQuote(shim) +
                          " ORVELA_TEST_FAIL_FILE=/held.txt ORVELA_TEST_HOLD_FROM=" +
                          std::to_string(1 << 20) + " ORVELA_TEST_HOLD_TO=" +
                          std::to_string(text.size() - (1 << 20)) + " ORVELA_TEST_HOLD_WHILE=" + ShellQuote(gate) +
                          " ORVELA_PAINT_MARK_FD=3";
  ASSERT_TRUE(tmux.run("sh -c " + ShellQuote(env + " " + command(ShellQuote(data)) + " 3>" + ShellQuote(marks))));
  // The pass cannot end while the gate is shut.
  ASSERT_TRUE(rowShows(tmux, 22, row(21))) << tmux.dump();
  const std::vector<std::string> held = tmux.screen();
  for (int y = 1; y <= 22; ++y) EXPECT_EQ(Row(held, y), row(y - 1)) << y;
  EXPECT_EQ(Cell(held, 1, 78), kThumb);
  EXPECT_GE(markCount(), 1);

  fs::remove(gate);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (markCount() < 2 && std::chrono::steady_clock::now() < until) usleep(20 * 1000);
  ASSERT_GE(markCount(), 2) << "no paint after the first pass";
  EXPECT_EQ(tmux.screen(), held) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, SearchPromptAndHighlight) {
  std::string data = write("data.txt", NumberedLines(100) + "the needle and a needle\n" + NumberedLines(50));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  ASSERT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  // The prompt takes the bottom row of the view while it is open.
  tmux.keys({"/", "n", "e", "e", "d", "l", "e"});
  EXPECT_TRUE(rowShows(tmux, 22, "/needle")) << tmux.dump();
  tmux.keys({"Enter"});
  ASSERT_TRUE(rowShows(tmux, 1, "the needle and a needle")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, Numbered(20))) << tmux.dump();  // the prompt is closed
  // Both matches in reverse video, and nothing else on the row.
  std::string row;
  ASSERT_TRUE(tmux.waitFor([&](const std::vector<std::string>&) {
    auto lines = tmux.screenWithAttributes();
    row = lines.size() > 1 ? lines[1] : "";
    return row.find("needle") != std::string::npos && row.find("\x1b[7m") != std::string::npos;
  })) << row;
  std::size_t reversed = 0;
  for (std::size_t at = row.find("\x1b[7m"); at != std::string::npos; at = row.find("\x1b[7m", at + 1)) {
    ++reversed;
    EXPECT_EQ(row.compare(at + 4, 6, "needle"), 0) << row;
  }
  EXPECT_EQ(reversed, 2u) << row;
  // Not found: a message in the prompt line, and nothing moves.
  tmux.keys({"/", "z", "z", "z", "Enter"});
  EXPECT_TRUE(rowShows(tmux, 22, "Pattern not found")) << tmux.dump();
  EXPECT_EQ(Row(tmux.screen(), 1), "the needle and a needle");
  tmux.keys({"Escape"});  // takes the message away
  EXPECT_TRUE(rowShows(tmux, 22, Numbered(20))) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, WheelScrollsThreeLinesPerStep) {
  std::string data = write("data.txt", NumberedLines(200));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  ASSERT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  tmux.bytes("\x1b[Ma!!");
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(3))) << tmux.dump();
  tmux.bytes("\x1b[Ma!!");
  tmux.bytes("\x1b[M`!!");
  tmux.bytes("\x1b[Ma!!");
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(6))) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, TabsAreExpandedToTheirStops) {
  std::string data = write("tabs.txt", "ab\tc\n\tx\nabcd\te\n\t\tx\n");
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  ASSERT_TRUE(rowShows(tmux, 1, "ab  c")) << tmux.dump();
  auto s = tmux.screen();
  EXPECT_EQ(Row(s, 1), "ab  c");
  EXPECT_EQ(Row(s, 2), "    x");
  EXPECT_EQ(Row(s, 3), "abcd    e");
  EXPECT_EQ(Row(s, 4), "        x");
  // Four lines fit: no scroll bar, the view reaches the border.
  EXPECT_EQ(Cell(s, 1, 78), " ");
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, TabWidthFromTheSettings) {
  settings("[Tab]\nNumSpaces=8\n");
  std::string data = write("tabs.txt", "abc\td\n");
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  EXPECT_TRUE(rowShows(tmux, 1, "abc     d")) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, MissingFileShowsTheMessageAndEndsWithStatusOne) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(dir_ + "/no-such-file.txt"))));
  ASSERT_TRUE(tmux.waitForText("File not found !")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("[ OK ]", std::chrono::seconds(1))) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText(" Folium ", std::chrono::seconds(1))) << tmux.dump();
  int used = 0;
  for (const std::string& line : tmux.screen())
    if (line.find_first_not_of(' ') != std::string::npos) ++used;
  EXPECT_EQ(used, 6) << "only the box on the screen\n" << tmux.dump();
  tmux.keys({"Enter"});
  EXPECT_EQ(tmux.waitExit(), 1);
}

TEST_F(ViewerInTmux, NoArgumentShowsTheMessageAndEndsWithStatusOne) {
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command("")));
  ASSERT_TRUE(tmux.waitForText("This program needs a filename like parameter.")) << tmux.dump();
  tmux.keys({"Space"});
  EXPECT_EQ(tmux.waitExit(), 1);
}

TEST_F(ViewerInTmux, EscapeEndsWithStatusZeroAndTheTerminalRestored) {
  std::string data = write("data.txt", NumberedLines(100));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(wrapped(ShellQuote(data))));
  ASSERT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "1");
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitForText("STATUS=0")) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("MODES-SAME", std::chrono::seconds(1))) << tmux.dump();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.display("#{keypad_cursor_flag}"), "0");
  EXPECT_EQ(tmux.display("#{mouse_standard_flag}#{mouse_any_flag}#{mouse_button_flag}"), "000");
}

TEST_F(ViewerInTmux, ResizeChangesTheNumberOfRows) {
  std::string data = write("data.txt", NumberedLines(1000));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  ASSERT_TRUE(rowShows(tmux, 22, Numbered(21))) << tmux.dump();
  tmux.resize(80, 15);
  // 13 rows now; a page is 13 lines.
  ASSERT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return s.size() == 15 && Cell(s, 14, 0) == "\u2514" && Row(s, 13) == Numbered(12);
  })) << tmux.dump();
  tmux.keys({"NPage"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(13))) << tmux.dump();
  tmux.keys({"End"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(1000 - 13))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 13, Numbered(999))) << tmux.dump();
  // Larger again: the frame fills the terminal once more, with 28 rows. The
  // top line stays where it was, so the rows below the last line are empty
  // until End finds the new last page.
  tmux.resize(100, 30);
  EXPECT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return s.size() == 30 && Cell(s, 29, 99) == "\u2518" && Row(s, 1, 97) == Numbered(987) &&
           Row(s, 13, 97) == Numbered(999) && Row(s, 14, 97).empty();
  })) << tmux.dump();
  tmux.keys({"End"});
  EXPECT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return s.size() == 30 && Row(s, 1, 97) == Numbered(1000 - 28) && Row(s, 28, 97) == Numbered(999);
  })) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

// Terminals of 140 and 300 rows of text (the frame's box takes two more;
// the default frame of 250 cells would not fill the taller one): every row
// is drawn, PageDown skips no line, End shows the last one.
TEST_F(ViewerInTmux, TallTerminalsShowEveryRow) {
  std::string data = write("data.txt", NumberedLines(1000));
  for (int rows : {140, 300}) {
    SCOPED_TRACE(rows);
    settings("[ScreenPosition]\nx=0\ny=0\nWidth=80\nHeight=" + std::to_string(rows + 2) + "\n");
    TmuxSession tmux(80, rows + 2);
    ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
    auto shows = [&](int top) {
      return tmux.waitFor([&](const std::vector<std::string>& s) {
        if (static_cast<int>(s.size()) != rows + 2) return false;
        for (int y = 1; y <= rows; ++y)
          if (Row(s, y) != Numbered(top + y - 1)) return false;
        return true;
      });
    };
    EXPECT_TRUE(shows(0)) << tmux.dump();
    tmux.keys({"NPage"});
    EXPECT_TRUE(shows(rows)) << tmux.dump();
    tmux.keys({"End"});
    EXPECT_TRUE(shows(1000 - rows)) << tmux.dump();
    tmux.keys({"Escape"});
    EXPECT_EQ(tmux.waitExit(), 0);
  }
}

TEST_F(ViewerInTmux, WideAndCombiningCharactersKeepWholeCells) {
  std::string wide;
  for (int i = 0; i < 45; ++i) wide += "\u6F22";
  std::string data = write("utf8.txt",
                           "\u6F22\u5B57 wide|\n"
                           "e\u0301te\u0301 combining|\n"
                           "\u00E4\u00F6\u00FC \u03B1\u03B2\u03B3 \u0416|\n" +
                               wide + "\n");
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  ASSERT_TRUE(tmux.waitForText("wide|")) << tmux.dump();
  auto s = tmux.screen();
  EXPECT_EQ(Row(s, 1, 78), "\u6F22\u5B57 wide|");
  EXPECT_EQ(Cell(s, 1, 6), "w") << "two cells for each wide character\n" << tmux.dump();
  EXPECT_EQ(Row(s, 2, 78), "e\u0301te\u0301 combining|");
  EXPECT_EQ(Cell(s, 2, 5), "c") << tmux.dump();
  EXPECT_EQ(Row(s, 3, 78), "\u00E4\u00F6\u00FC \u03B1\u03B2\u03B3 \u0416|");
  // 39 wide characters fill the 78 columns; the 40th is not split.
  std::string fits;
  for (int i = 0; i < 39; ++i) fits += "\u6F22";
  EXPECT_EQ(Row(s, 4, 78), fits) << tmux.dump();
  EXPECT_EQ(Cell(s, 4, 79), kVertical) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

// Bidirectional and invisible format characters, and NULs, in the file's
// text and in the title reach the terminal as substitutes, never raw, so
// every row shows its characters in their order.
TEST_F(ViewerInTmux, FormatCharactersShowAsSubstitutes) {
  settings("[Window]\nTitlebar=1\n");
  std::string data = write("bidi.txt", std::string("ab\u202Ecd|\n"
                                                   "\u2066x\u2069\u200Dy\uFEFFz\u200B|\n"
                                                   "p\u2028q\u061Cr\u200Fs|\n"
                                                   "n") +
                                           std::string(1, '\0') + "u|\n");
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data) + " " + ShellQuote("T\u202Eitle\u200D"))));
  ASSERT_TRUE(tmux.waitForText("cd|")) << tmux.dump();
  auto s = tmux.screen();
  const std::string sub = "\uFFFD";
  EXPECT_EQ(Cells(s[0], 1, 7), "T" + sub + "itle" + sub) << tmux.dump();
  EXPECT_EQ(Row(s, 1), "ab" + sub + "cd|") << tmux.dump();
  EXPECT_EQ(Row(s, 2), sub + "x" + sub + sub + "y" + sub + "z" + sub + "|") << tmux.dump();
  EXPECT_EQ(Row(s, 3), "p" + sub + "q" + sub + "r" + sub + "s|") << tmux.dump();
  EXPECT_EQ(Row(s, 4), "n" + sub + "u|") << tmux.dump();
  for (const std::string& line : s)
    for (const char* raw : {"\u202E", "\u2066", "\u2069", "\u200D", "\uFEFF", "\u200B", "\u2028", "\u061C", "\u200F"})
      EXPECT_EQ(line.find(raw), std::string::npos) << line;
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, SettingsPlaceTheFrameWithItsTitleBar) {
  settings("[Window]\nTitlebar=1\n[ScreenPosition]\nx=5\ny=2\nWidth=40\nHeight=10\n");
  std::string data = write("data.txt", NumberedLines(100));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data) + " " + ShellQuote("Build log"))));
  ASSERT_TRUE(tmux.waitForText("Build log")) << tmux.dump();
  ASSERT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return Cells(s.size() > 3 ? s[3] : "", 6, 21) == Numbered(0);
  })) << tmux.dump();
  auto s = tmux.screen();
  // Title bar on line 2 from column 5; 8 rows of text in a 40 x 10 frame.
  EXPECT_EQ(Cells(s[2], 6, 14), "Build log") << tmux.dump();
  EXPECT_EQ(Cells(s[10], 6, 21), Numbered(7)) << tmux.dump();
  EXPECT_EQ(Cell(s, 11, 5), "\u2514") << tmux.dump();
  EXPECT_EQ(Cell(s, 11, 44), "\u2518") << tmux.dump();
  EXPECT_EQ(Cell(s, 3, 43), kThumb) << tmux.dump();
  EXPECT_EQ(Cells(s[1], 0, 79), std::string(80, ' ')) << tmux.dump();
  tmux.keys({"NPage"});
  EXPECT_TRUE(tmux.waitFor([](const std::vector<std::string>& s) {
    return Cells(s.size() > 3 ? s[3] : "", 6, 21) == Numbered(8);
  })) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, ChosenWithoutADisplayWhenTheTerminalIsThere) {
  std::string data = write("data.txt", NumberedLines(50));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data), "")));
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

// The pid of the process below pid (pid included) that runs the program
// at path, or -1.
int DescendantRunning(int pid, const std::string& path) {
  std::error_code ec;
  if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(path)) return pid;
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; children >> child;)
    if (int found = DescendantRunning(child, path); found > 0) return found;
  return -1;
}

class ViewerEndedBySignal : public ViewerInTmux, public ::testing::WithParamInterface<int> {};

// The viewer itself, ended by a signal while it shows a file: the terminal
// is given back and the shell sees the signal as the cause.
TEST_P(ViewerEndedBySignal, GivesTheTerminalBack) {
  const int sig = GetParam();
  std::string data = write("data.txt", NumberedLines(100));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run("sh -c " + ShellQuote("ulimit -c 0; exec " + wrapped(ShellQuote(data)))));
  ASSERT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "1");
  const int viewer = DescendantRunning(tmux.panePid(), fs::canonical(exe_).string());
  ASSERT_GT(viewer, 0);
  ASSERT_EQ(::kill(viewer, sig), 0);
  ASSERT_TRUE(tmux.waitForText("STATUS=" + std::to_string(128 + sig))) << tmux.dump();
  EXPECT_TRUE(tmux.waitForText("MODES-SAME", std::chrono::seconds(1))) << tmux.dump();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.display("#{keypad_cursor_flag}"), "0");
  EXPECT_EQ(tmux.display("#{mouse_standard_flag}#{mouse_any_flag}#{mouse_button_flag}"), "000");
}

INSTANTIATE_TEST_SUITE_P(Signals, ViewerEndedBySignal,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGABRT, SIGXCPU, SIGUSR1, SIGALRM, SIGPIPE,
                                           SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The status line, the gutter, typed keys and follow mode in the terminal.
TEST_F(ViewerInTmux, StatusLineGutterAndGoTo) {
  settings("[View]\nStatusLine=1\nLineNumbers=1\n");
  std::string data = write("data.txt", NumberedLines(1000));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  // 21 rows of text, then the status line in the frame's last row.
  ASSERT_TRUE(rowShows(tmux, 1, "   1 " + Numbered(0))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 21, "  21 " + Numbered(20))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, "data.txt  lines 1-21 of 1000  2%")) << tmux.dump();

  tmux.keys({"Right", "Right"});  // the text moves, the gutter stays
  EXPECT_TRUE(rowShows(tmux, 1, "   1 " + Numbered(0).substr(2))) << tmux.dump();
  tmux.keys({"C-Left"});

  tmux.keys({":"});  // typed characters reach the prompt line
  EXPECT_TRUE(rowShows(tmux, 22, "Go to line:")) << tmux.dump();
  tmux.keys({"5", "0", "0"});
  EXPECT_TRUE(rowShows(tmux, 22, "Go to line:500")) << tmux.dump();
  tmux.keys({"Enter"});
  EXPECT_TRUE(rowShows(tmux, 1, " 500 " + Numbered(499))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, "data.txt  lines 500-520 of 1000  52%")) << tmux.dump();

  tmux.keys({"#"});  // the gutter goes
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(499))) << tmux.dump();
  tmux.keys({"g"});
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  tmux.keys({"q"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(ViewerInTmux, FollowShowsWhatAWriterAppends) {
  settings("[View]\nStatusLine=1\n");
  std::string data = write("log.txt", NumberedLines(100));
  TmuxSession tmux(80, 24);
  ASSERT_TRUE(tmux.run(command(ShellQuote(data))));
  ASSERT_TRUE(rowShows(tmux, 1, Numbered(0))) << tmux.dump();
  tmux.keys({"F"});
  EXPECT_TRUE(rowShows(tmux, 21, Numbered(99))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, "log.txt  lines 80-100 of 100  100%  follow")) << tmux.dump();
  {
    std::ofstream out(data, std::ios::binary | std::ios::app);
    for (int i = 100; i < 130; ++i) out << Numbered(i) << "\n";
  }
  EXPECT_TRUE(rowShows(tmux, 21, Numbered(129))) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 22, "log.txt  lines 110-130 of 130  100%  follow")) << tmux.dump();
  tmux.keys({"Up"});  // moving up leaves follow mode
  EXPECT_TRUE(rowShows(tmux, 22, "log.txt  lines 109-129 of 130")) << tmux.dump();
  {
    std::ofstream out(data, std::ios::binary | std::ios::app);
    out << Numbered(130) << "\n";
  }
  EXPECT_TRUE(rowShows(tmux, 22, "log.txt  lines 109-129 of 131")) << tmux.dump();
  EXPECT_TRUE(rowShows(tmux, 1, Numbered(108))) << tmux.dump();
  tmux.keys({"Escape"});
  EXPECT_EQ(tmux.waitExit(), 0);
}

}  // namespace
}  // namespace orvela::test
