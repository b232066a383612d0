// The program itself on an X display: a copy of the executable in a folder of
// its own with its own settings file, started on a generated file, driven with
// xdotool and checked with xprop, xwininfo and screenshots. Runs bare and
// under openbox (see with_display.sh).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "platform/x11/x11_window_system.h"
#include "tests/x11/display_test_support.h"

namespace orvela::platform::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLines = 1000;
constexpr int kCycle = 50;  // line i holds (i % kCycle) + 1 letters X

// Polls the shell until it names a viewable window with this exact title.
NativeHandle WaitForWindow(const std::string& title, int timeoutMs = 15000) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    std::istringstream ids(Shell("xdotool search --name '^" + title + "$' 2>/dev/null"));
    for (std::string id; ids >> id;) {
      auto info = Info(std::stoull(id));
      if (info && info->viewable) return std::stoull(id);
    }
    usleep(50 * 1000);
  }
  return 0;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (done()) return true;
    usleep(50 * 1000);
  }
  return done();
}

// Whether the frame, with the window manager's decorations, has this
// position and size.
bool PlacedAt(NativeHandle frame, int x, int y, int width, int height) {
  const auto e = FrameExtentsOf(frame);
  const auto i = Info(frame);
  return i && i->x - e[0] == x && i->y - e[2] == y && i->width + e[0] + e[1] == width &&
         i->height + e[2] + e[3] == height;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvela-x11-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    fs::copy_file(BinDir() + "/orvela", dir / "orvela");
    // The X11 window system is a module that the program loads from its folder.
    fs::copy_file(BinDir() + "/orvela-x11.so", dir / "orvela-x11.so");
    fs::copy_file(BinDir() + "/gantry", dir / "gantry");
    std::ofstream text(dir / "big.log");
    for (int i = 0; i < kLines; ++i) text << std::string(i % kCycle + 1, 'X') << "\n";
    managed = WindowManagerRunning();
  }

  void TearDown() override {
    viewer.reset();
    fs::remove_all(dir);
  }

  void settings(const std::string& ini) { std::ofstream(dir / "Orvela.INI") << ini; }

  NativeHandle start(const std::string& title = "Build log") {
    viewer = std::make_unique<Child>(std::vector<std::string>{(dir / "orvela").string(),
                                                              (dir / "big.log").string(), title});
    const NativeHandle frame = WaitForWindow(title);
    EXPECT_NE(frame, 0u) << "the viewer's window did not appear";
    return frame;
  }

  // Starts the viewer and waits until its frame has this place and size. On
  // a loaded machine openbox has been seen to leave a new frame where it was
  // first mapped, before the program moved it; such a start is made once
  // more, so that it alone does not fail the run.
  NativeHandle startPlaced(int x, int y, int width, int height) {
    for (int attempt = 0;; ++attempt) {
      const NativeHandle frame = start();
      if (frame == 0 || attempt == 1 || WaitUntil([&] { return PlacedAt(frame, x, y, width, height); }, 5000))
        return frame;
      const auto e = FrameExtentsOf(frame);
      const auto i = Info(frame);
      std::printf("the frame stayed at %d,%d %dx%d (extents %d %d %d %d); started again\n", i ? i->x : -1,
                  i ? i->y : -1, i ? i->width : -1, i ? i->height : -1, e[0], e[1], e[2], e[3]);
      viewer.reset();
    }
  }

  bool ended(int* status) {
    return WaitUntil([&] { return viewer->exited(status); });
  }

  void press(NativeHandle frame, const std::string& keys) {
    Shell("xdotool windowfocus --sync " + Hex(frame) + " 2>/dev/null; xdotool key --delay 30 " + keys);
  }

  fs::path dir;
  bool managed = false;
  std::unique_ptr<Child> viewer;
};

// What the settings' font measures, as the viewer measures it.
struct Cell {
  int width = 0, rowHeight = 0;
};

Cell CourierNew12() {
  static Cell cell = [] {
    std::string error;
    auto ws = CreateX11WindowSystem(error);
    FontSpec wanted;
    wanted.face = u"Courier New";
    wanted.height = -12;
    wanted.weight = 500;
    const FontHandle font = ws->createFont(wanted);
    const TextMetrics m = ws->textMetrics(font);
    return Cell{ws->textExtent(font, u"X").cx, m.height + m.externalLeading};
  }();
  return cell;
}

// The number of letters each text row shows, from the rows and columns of the
// screenshot that hold ink. The view starts at (origin, origin).
std::map<int, int> LettersPerRow(const GrayImage& shot, int origin, int textRight) {
  const Cell cell = CourierNew12();
  std::map<int, int> letters;
  const int rows = (shot.height - 2 * origin) / cell.rowHeight;
  for (int r = 0; r < rows; ++r) {
    const int top = origin + r * cell.rowHeight;
    int right = -1;
    for (int y : InkRows(shot, {origin, top, textRight, top + cell.rowHeight}))
      for (int x = origin; x < textRight; ++x)
        if (shot.at(x, y) < 128) right = std::max(right, x);
    letters[r] = right < 0 ? 0 : (right - origin) / cell.width + 1;
  }
  return letters;
}

std::map<int, int> Expected(int rows, int top, int firstColumn) {
  std::map<int, int> letters;
  for (int r = 0; r < rows; ++r) {
    const int line = top + r;
    letters[r] = line < kLines ? std::max(0, line % kCycle + 1 - firstColumn) : 0;
  }
  return letters;
}

constexpr char kPlainSettings[] =
    "[Window]\nTitlebar=0\n[ScreenPosition]\nx=100\ny=80\nWidth=500\nHeight=400\n"
    "[Desktop]\nHideTaskBar=0\n";

TEST_F(EndToEnd, FrameHasTheTitleDecorationsStackingAndGeometryOfTheSettings) {
  settings("[Window]\nTitlebar=1\n[ScreenPosition]\nx=120\ny=90\nWidth=500\nHeight=400\n");
  NativeHandle frame = startPlaced(120, 90, 500, 400);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !managed || FrameExtentsOf(frame)[2] > 0; }));
  std::string props = Props(frame);
  EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Build log\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"orvela\", \"Orvela\""), std::string::npos);
  EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x1, 0x0, 0x0"), std::string::npos)
      << props;
  EXPECT_NE(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << "HideTaskBar defaults to 1";
  auto e = FrameExtentsOf(frame);
  auto info = Info(frame);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->x - e[0], 120);
  EXPECT_EQ(info->y - e[2], 90);
  EXPECT_EQ(info->width + e[0] + e[1], 500);
  EXPECT_EQ(info->height + e[2] + e[3], 400);
  press(frame, "Escape");
  int status = -1;
  ASSERT_TRUE(ended(&status));
  EXPECT_EQ(status, 0);

  // No title bar, not on top, and the position from "PosX" / "PosY".
  settings("[Window]\nTitlebar=0\nPosX=30\nPosY=40\n[ScreenPosition]\nWidth=300\nHeight=200\n"
           "[Desktop]\nHideTaskBar=0\n");
  frame = startPlaced(30, 40, 300, 200);
  ASSERT_NE(frame, 0u);
  props = Props(frame);
  EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0"), std::string::npos)
      << props;
  EXPECT_EQ(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
  e = FrameExtentsOf(frame);
  info = Info(frame);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->x - e[0], 30);
  EXPECT_EQ(info->y - e[2], 40);
  EXPECT_EQ(info->width + e[0] + e[1], 300);
  EXPECT_EQ(info->height + e[2] + e[3], 200);
}

TEST_F(EndToEnd, KeysMoveTheViewAsTheScreenshotShows) {
  settings(kPlainSettings);
  const NativeHandle frame = start();
  ASSERT_NE(frame, 0u);
  auto info = Info(frame);
  ASSERT_TRUE(info);
  const Cell cell = CourierNew12();
  const int rows = (info->height - 2) / cell.rowHeight;
  const int textRight = info->width - 1 - 16;  // the border, then the scroll bar
  auto shows = [&](int top, int firstColumn) {
    std::map<int, int> seen;
    const bool ok = WaitUntil([&] {
      GrayImage shot = Screenshot(frame);
      if (shot.width == 0) return false;
      seen = LettersPerRow(shot, 1, textRight);
      return seen == Expected(rows, top, firstColumn);
    }, 5000);
    if (!ok) {
      std::string text;
      for (auto [r, n] : seen) text += std::to_string(n) + " ";
      ADD_FAILURE() << "expected top " << top << " column " << firstColumn << ", rows show " << text;
    }
    return ok;
  };
  EXPECT_TRUE(shows(0, 0));
  press(frame, "Next");
  EXPECT_TRUE(shows(rows, 0));
  press(frame, "Down Down");
  EXPECT_TRUE(shows(rows + 2, 0));
  press(frame, "End");
  EXPECT_TRUE(shows(kLines - rows, 0));
  press(frame, "ctrl+Prior");
  EXPECT_TRUE(shows(0, 0));
  press(frame, "Right Right");
  EXPECT_TRUE(shows(0, 2));
  press(frame, "shift+Next");  // no accelerator: nothing moves
  press(frame, "ctrl+Left");
  EXPECT_TRUE(shows(0, 0));
}

// The lines of the paint marks written so far (see platform/paint_mark.h).
int MarksIn(const fs::path& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.empty() ? 0 : 1;
  return n;
}

// The first pass made long: every read from 1 MiB on waits while a gate file
// exists (the failing-reads shim), so the pass cannot end before the test
// opens it. The last MiB is not held: what reads the file's end to plan the
// work (the index on several cores) may do so. The first screen is painted all the same, and shows what the
// normal paint after the pass shows.
TEST_F(EndToEnd, FirstScreenIsPaintedBeforeTheFirstPassEnds) {
  const std::string shim = BinDir() + "/libfailing_reads_shim.so";
  if (!fs::exists(shim)) GTEST_SKIP() << "the failing-reads shim is not built";
  settings(std::string(kPlainSettings) + "[Alloc]\nMaxNumLines=1000000\n");
  {
    std::ofstream text(dir / "held.log");
    for (int i = 0; i < 8 * 1024 * 1024 / 26; ++i) text << std::string(i % kCycle + 1, 'X') << "\n";
  }
  const fs::path gate = dir / "gate", marks = dir / "marks";
  std::ofstream(gate) << "held\n";
  const int markFd = ::open(marks.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(markFd, 0);
  // A sanitizer build would refuse a library loaded ahead of its runtime.
  const char* had = std::getenv("ASAN_OPTIONS");
  const std::string before = had ? had : "";
  const std::string asan = before.empty() ? "verify_asan_link_order=0" : before + ":verify_asan_link_order=0";
  const std::map<std::string, std::string> env = {
      {"ASAN_OPTIONS", asan},
      {"LD_PRELOAD", shim},
      {"ORVELA_TEST_FAIL_FILE", "/held.log"},
      {"ORVELA_TEST_HOLD_FROM", std::to_string(1 << 20)},
      {"ORVELA_TEST_HOLD_TO", std::to_string(fs::file_size(dir / "held.log") - (1 << 20))},
      {"ORVELA_TEST_HOLD_WHILE", gate.string()},
      {"ORVELA_PAINT_MARK_FD", std::to_string(markFd)}};
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  viewer = std::make_unique<Child>(
      std::vector<std::string>{(dir / "orvela").string(), (dir / "held.log").string(), "Held"});
  for (const auto& [name, value] : env) unsetenv(name.c_str());
  if (had != nullptr) setenv("ASAN_OPTIONS", before.c_str(), 1);
  ::close(markFd);

  // While the gate is shut the pass is stuck in a read: a mark now is a
  // paint before the pass ended.
  EXPECT_TRUE(WaitUntil([&] { return MarksIn(marks) >= 1; })) << "no paint while the first pass was held";
  const NativeHandle frame = WaitForWindow("Held");
  ASSERT_NE(frame, 0u);
  EXPECT_FALSE(viewer->exited());
  auto info = Info(frame);
  ASSERT_TRUE(info);
  const Cell cell = CourierNew12();
  const int rows = (info->height - 2) / cell.rowHeight;
  const int textRight = info->width - 1 - 16;  // the border, then the scroll bar
  GrayImage early;
  // Without a manager the window is on the screen as soon as it is mapped;
  // under one, the exposure that follows the mapping waits for the pass.
  if (!managed) {
    early = Screenshot(frame);
    ASSERT_GT(early.width, 0);
    EXPECT_EQ(LettersPerRow(early, 1, textRight), Expected(rows, 0, 0)) << "the first screen while held";
  }
  EXPECT_EQ(MarksIn(marks), 1);

  fs::remove(gate);
  // The normal paint after the pass, on the same page.
  EXPECT_TRUE(WaitUntil([&] { return MarksIn(marks) >= 2; })) << "no paint after the first pass";
  GrayImage late;
  EXPECT_TRUE(WaitUntil([&] {
    late = Screenshot(frame);
    return late.width > 0 && LettersPerRow(late, 1, textRight) == Expected(rows, 0, 0);
  }, 5000)) << [&] {
    std::string text;
    for (auto [r, n] : LettersPerRow(late, 1, textRight)) text += std::to_string(n) + " ";
    return "rows show " + text;
  }();
  if (!managed) {
    EXPECT_EQ(late.width, early.width);
    EXPECT_EQ(late.height, early.height);
    EXPECT_TRUE(late.pixels == early.pixels) << "the first screen differs from the one after the pass";
  }
}

TEST_F(EndToEnd, SearchHighlightsTheMatchInTheSelectionColours) {
  settings(kPlainSettings);
  const NativeHandle frame = start();
  ASSERT_NE(frame, 0u);
  const Cell cell = CourierNew12();
  // The first line of 50 letters is line 49: it becomes the top line, its
  // 50 cells filled dark with the letters light; the next line's cells
  // behind its one letter stay light.
  press(frame, "slash");
  Shell("xdotool type --delay 20 " + std::string(50, 'X'));
  press(frame, "Return");
  auto darkShare = [&](const GrayImage& shot, int row, int fromCell, int toCell) {
    int dark = 0, all = 0;
    for (int y = 1 + row * cell.rowHeight; y < 1 + (row + 1) * cell.rowHeight; ++y)
      for (int x = 1 + fromCell * cell.width; x < 1 + toCell * cell.width; ++x, ++all)
        if (shot.at(x, y) < 128) ++dark;
    return all == 0 ? 0.0 : static_cast<double>(dark) / all;
  };
  double matched = 0, next = 1;
  const bool ok = WaitUntil([&] {
    GrayImage shot = Screenshot(frame);
    if (shot.width == 0) return false;
    matched = darkShare(shot, 0, 0, 50);
    next = darkShare(shot, 1, 2, 50);
    return matched > 0.6 && next == 0.0;
  }, 5000);
  EXPECT_TRUE(ok) << "dark share of the match " << matched << ", of the row below " << next;
}

TEST_F(EndToEnd, StatusLineGutterAndFollowAsTheScreenshotShows) {
  settings(std::string(kPlainSettings) + "[View]\nStatusLine=1\nLineNumbers=1\n");
  const NativeHandle frame = start();
  ASSERT_NE(frame, 0u);
  auto info = Info(frame);
  ASSERT_TRUE(info);
  const Cell cell = CourierNew12();
  const int clientHeight = info->height - 2;
  const int rows = (clientHeight - cell.rowHeight) / cell.rowHeight;  // the status line takes one
  // Whether any pixel of the cells [fromCell, toCell) of a text row is dark;
  // the view starts at (1, 1) inside the border.
  auto ink = [&](const GrayImage& shot, int top, int fromCell, int toCell) {
    for (int y = top; y < top + cell.rowHeight; ++y)
      for (int x = 1 + fromCell * cell.width; x < 1 + toCell * cell.width; ++x)
        if (shot.at(x, y) < 128) return true;
    return false;
  };
  auto row = [&](int r) { return 1 + r * cell.rowHeight; };
  // 1000 lines: a gutter of four digits and a blank, the text from cell 5.
  struct Look {
    int top, from, to;
    bool dark;
  };
  auto shows = [&](const std::vector<Look>& looks, const char* what) {
    const bool ok = WaitUntil([&] {
      GrayImage shot = Screenshot(frame);
      if (shot.width == 0) return false;
      for (const Look& l : looks)
        if (ink(shot, l.top, l.from, l.to) != l.dark) return false;
      return true;
    }, 5000);
    EXPECT_TRUE(ok) << what;
  };
  const int statusTop = 1 + clientHeight - cell.rowHeight;
  shows({{row(0), 0, 3, false}, {row(0), 3, 4, true}, {row(0), 4, 5, false}, {row(0), 5, 6, true},
         {row(0), 6, 7, false}, {row(1), 5, 7, true}, {row(1), 7, 8, false}, {statusTop, 0, 8, true}},
        "numbers 1 and 2 in the gutter, lines of one and two letters, the status line");
  press(frame, "Right");
  shows({{row(1), 3, 4, true}, {row(1), 5, 6, true}, {row(1), 6, 7, false}},
        "the text one column to the left, the gutter where it was");
  press(frame, "F");  // follow: the last page, whose last line has 50 letters
  shows({{row(rows - 1), 5 + 48, 5 + 49, true}}, "the last page");
  {
    std::ofstream out(dir / "big.log", std::ios::app);
    out << std::string(10, 'X') << "\n";
  }
  shows({{row(rows - 1), 5 + 8, 5 + 9, true}, {row(rows - 1), 5 + 9, 5 + 10, false}},
        "the appended line of ten letters (one scrolled off) on the last row");
}

TEST_F(EndToEnd, ScrollBarClickAndDragMoveTheView) {
  settings(kPlainSettings);
  const NativeHandle frame = start();
  ASSERT_NE(frame, 0u);
  auto info = Info(frame);
  ASSERT_TRUE(info);
  const Cell cell = CourierNew12();
  const int rows = (info->height - 2) / cell.rowHeight;
  const int textRight = info->width - 1 - 16;
  const int barX = info->width - 1 - 8;
  auto at = [&](int x, int y) {
    return "xdotool mousemove --window " + Hex(frame) + " " + std::to_string(x) + " " + std::to_string(y);
  };
  auto shows = [&](int top) {
    return WaitUntil([&] {
      GrayImage shot = Screenshot(frame);
      return shot.width > 0 && LettersPerRow(shot, 1, textRight) == Expected(rows, top, 0);
    }, 5000);
  };
  ASSERT_TRUE(shows(0));
  Shell(at(barX, info->height - 1 - 8) + " click 1");  // the down arrow
  EXPECT_TRUE(shows(1));
  Shell(at(barX, info->height / 2) + " click 1");  // the trough below the thumb
  EXPECT_TRUE(shows(1 + rows));
  // The thumb dragged to the bottom: the last page, once it is let go.
  GrayImage before = Screenshot(frame);
  const int thumbY = 1 + 16 + 8 + (info->height - 2 - 48) * (1 + rows) / (kLines - rows);
  Shell(at(barX, thumbY) + " mousedown 1 mousemove --sync --window " + Hex(frame) + " " +
        std::to_string(barX) + " " + std::to_string(info->height + 100));
  usleep(200 * 1000);
  EXPECT_EQ(LettersPerRow(Screenshot(frame), 1, textRight), LettersPerRow(before, 1, textRight))
      << "the page does not follow the thumb while it is dragged";
  Shell("xdotool mouseup 1");
  EXPECT_TRUE(shows(kLines - rows));
}

TEST_F(EndToEnd, CapacityZeroShowsTheOverflowMessageBox) {
  settings(std::string(kPlainSettings) + "[Alloc]\nMaxNumLines=0\n");
  viewer = std::make_unique<Child>(std::vector<std::string>{(dir / "orvela").string(),
                                                            (dir / "big.log").string(), "Build log"});
  const NativeHandle box = WaitForWindow("Folium");
  ASSERT_NE(box, 0u) << "no message box";
  const std::string props = Props(box);
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << props;
  // Its text is on the screen: some rows of the box hold ink.
  GrayImage shot = Screenshot(box);
  EXPECT_FALSE(InkRows(shot, {8, 8, shot.width - 8, shot.height / 2}).empty());
  Shell("xdotool windowfocus --sync " + Hex(box) + " 2>/dev/null; xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return Info(box) == std::nullopt; }));
  const NativeHandle frame = WaitForWindow("Build log");
  ASSERT_NE(frame, 0u) << "the viewer goes on after the box";
  press(frame, "Escape");
  int status = -1;
  ASSERT_TRUE(ended(&status));
  EXPECT_EQ(status, 0);
}

TEST_F(EndToEnd, EscapeTellsTheHostOnceAndEndsTheViewer) {
  settings(kPlainSettings);
  Child host({(dir / "gantry").string(), (dir / "big.log").string(), "Build log"});
  const NativeHandle frame = WaitForWindow("Build log");
  ASSERT_NE(frame, 0u);
  press(frame, "Escape");
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return host.exited(&status); }));
  const std::string out = host.output();
  EXPECT_NE(out.find("message 0x0400 wparam 27 lparam 0xC0010001\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("message"), out.rfind("message")) << "exactly one message:\n" << out;
  EXPECT_NE(out.find("viewer exited 0\n"), std::string::npos) << out;
  EXPECT_LT(out.find("message"), out.find("viewer exited")) << out;
}

TEST_F(EndToEnd, HostGoneOrSilentStillLetsTheViewerEnd) {
  settings(kPlainSettings);
  for (const std::string option : {"--exit-on-message", "--no-reply"}) {
    Child host({(dir / "gantry").string(), option});
    ASSERT_TRUE(WaitUntil([&] { return host.output().find("ready") != std::string::npos; }));
    const NativeHandle frame = start();
    ASSERT_NE(frame, 0u);
    press(frame, "Escape");
    int status = -1;
    // The wait for the host is bounded at 5 s; the viewer is gone well within 15.
    ASSERT_TRUE(ended(&status)) << option;
    EXPECT_EQ(status, 0) << option;
    EXPECT_NE(host.output().find("message 0x0400 wparam 27 lparam 0xC0010001"), std::string::npos)
        << option;
  }
}

// The window destroyed by another X client: the program ends as a close
// would end it, with status 0.
TEST_F(EndToEnd, FrameDestroyedByAnotherClientEndsTheViewerAsACloseWould) {
  settings(kPlainSettings);
  const NativeHandle frame = start();
  ASSERT_NE(frame, 0u);
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, static_cast<Window>(frame));
  XSync(other, False);
  XCloseDisplay(other);
  int status = -1;
  ASSERT_TRUE(ended(&status)) << "the viewer runs on without a window";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The display goes away under the viewer (its server ends): one line on
// stderr says so, and the exit status is not 0.
TEST_F(EndToEnd, LosingTheDisplayIsReportedAndEndsWithStatusOne) {
  settings(kPlainSettings);
  // A server of its own, on a number far from the usual ones (another
  // server, even one in another namespace that holds the abstract socket,
  // may sit on :0), taken once it accepts a connection; a number that will
  // not serve is left for the next.
  std::unique_ptr<Child> server;
  std::string number;
  for (int attempt = 0; attempt < 8 && number.empty(); ++attempt) {
    const std::string candidate = std::to_string(400 + (getpid() * 7 + attempt * 37) % 500);
    if (fs::exists("/tmp/.X" + candidate + "-lock")) continue;
    server = std::make_unique<Child>(std::vector<std::string>{
        "/usr/bin/Xvfb", ":" + candidate, "-nolisten", "tcp", "-screen", "0", "800x600x24"});
    const bool serves = WaitUntil([&] {
      if (server->exited()) return true;
      Display* probe = XOpenDisplay((":" + candidate).c_str());
      if (probe != nullptr) XCloseDisplay(probe);
      return probe != nullptr;
    }) && !server->exited();
    if (serves) number = candidate;
  }
  ASSERT_FALSE(number.empty()) << "no server of its own";
#ifdef ORVELA_SANITIZED_BUILD
  // On a dead connection the backend lets its X objects go without freeing
  // them (nothing can be asked of the server any more), which the leak
  // checker would report as the program ends.
  const std::string checks = "ASAN_OPTIONS=detect_leaks=0 ";
#else
  const std::string checks;
#endif
  viewer = std::make_unique<Child>(std::vector<std::string>{
      "/bin/sh", "-c", checks + "DISPLAY=:$1 exec \"$0\" \"$2\" \"$3\" 2>&1", (dir / "orvela").string(),
      number, (dir / "big.log").string(), "Lost display"});
  ASSERT_TRUE(WaitUntil([&] {
    return Shell("DISPLAY=:" + number + " xdotool search --name '^Lost display$' 2>/dev/null") != "";
  })) << viewer->output();
  server->kill();
  int status = -1;
  ASSERT_TRUE(ended(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string err = viewer->output();
  EXPECT_EQ(err, "orvela: the connection to the X display \":" + number + "\" was lost\n");
}

// A run under valgrind: keys, the scroll bar's arrow held until it repeats,
// the trough, then Escape. Uninitialised values that decide a jump, invalid
// accesses and definite leaks of the program's own fail it.
TEST_F(EndToEnd, RunUnderValgrindHasNoMemoryErrors) {
#ifdef ORVELA_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer build cannot run under valgrind";
#endif
  if (Shell("command -v valgrind") == "") GTEST_SKIP() << "valgrind is not installed";
  settings(kPlainSettings);
  viewer = std::make_unique<Child>(std::vector<std::string>{
      "/bin/sh", "-c", "exec valgrind --quiet --error-exitcode=99 --leak-check=no \"$0\" \"$1\" \"$2\" 2>&1",
      (dir / "orvela").string(), (dir / "big.log").string(), "Under valgrind"});
  const NativeHandle frame = WaitForWindow("Under valgrind", 60000);
  ASSERT_NE(frame, 0u) << viewer->output();
  auto info = Info(frame);
  ASSERT_TRUE(info);
  const int barX = info->width - 1 - 8;
  auto at = [&](int x, int y) {
    return "xdotool mousemove --window " + Hex(frame) + " " + std::to_string(x) + " " + std::to_string(y);
  };
  Shell(at(barX, info->height - 1 - 8) + " mousedown 1 sleep 1 mouseup 1");  // repeats of the down arrow
  Shell(at(barX, info->height / 2) + " mousedown 1 sleep 0.6 mouseup 1");  // and of the trough
  press(frame, "Next End Home Down Right Left");
  usleep(500 * 1000);
  press(frame, "Escape");
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return viewer->exited(&status); }, 60000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << viewer->output();
  EXPECT_EQ(viewer->output().find("=="), std::string::npos) << viewer->output();
}

}  // namespace
}  // namespace orvela::platform::test
