/*
 * Starts the viewer on a headless desktop inside a child process, drives it with injected keys and
 * scroll events, and sends the measured times and memory back to the parent. The phases build on
 * each other: first screen, indexing by timer ticks, line counting, memory readings, and then
 * repeated inputs. Injected input takes effect when Pump handles it, so a timed input is always an
 * injection followed by a Pump. The figures are filled in as the session goes, and ok is set last,
 * so those gathered before a failure remain beside its error text.
 */
#include "bench/viewer_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/real_clock_desktop.h"
#include "bench/session_support.h"
#include "platform/module_file.h"

namespace orvela::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kKeyEnd = 0x23, kKeyPageUp = 0x21;
// An odd count, so that the median is a time really measured: the eleventh of 21 in sorted order.
constexpr int kRepeats = 21;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The key includes its colon and has to start the line. strtoull skips the blanks after it and
// stops at the unit, so "VmHWM:   12345 kB" gives 12345; a missing key gives 0.
std::uint64_t StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return 0;
}

// The time covers handling everything the input sets off, until the desktop is idle, not just the
// injection.
template <class Input>
double TimeInput(platform::HeadlessWindowSystem& desktop, Input input) {
  const auto t = Clock::now();
  input();
  Pump(desktop);
  return Since(t);
}

double TimeCompose(COrvelaView* view) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const auto t = Clock::now();
    view->ComposePage();
    times.push_back(Since(t));
  }
  return Median(times);
}

void RunInChild(const std::string& folder, const std::string& path, std::uint64_t maxLines, bool shortFirstPass,
                bool untilFull, bool statusAndNumbers, bool firstScreenOnly, ViewerFigures& f) {
  // Path and settings must be in place before the application starts and looks for them. The
  // temporary stream is closed at the end of its statement, so the settings are on disk by then.
  platform::OverrideExecutableFilePath(folder + "/orvela");
  std::ofstream(folder + "/Orvela.INI") << "[Alloc]\nMaxNumLines=" << maxLines << "\n"
                                        << (statusAndNumbers ? "[View]\nStatusLine=1\nLineNumbers=1\n" : "");
  const std::uint64_t length = std::filesystem::file_size(path);

  auto system = std::make_unique<RealClockDesktop>();
  // Both references are taken before system is moved into the framework. The move hands over
  // ownership but leaves the object where it is, so they stay usable afterwards.
  RealClockDesktop& clock = *system;
  platform::HeadlessWindowSystem& desktop = system->desktop();
  if (shortFirstPass) clock.setSpeed(20);
  auto app = std::make_unique<COrvelaApp>();
  // Taken after the desktop and the application object are built, so their construction is not
  // part of the start-up times.
  const auto start = Clock::now();
  if (!AfxWinInit(std::move(system), CString::FromUtf8("\"" + path + "\"")))
    throw std::runtime_error("the framework did not start");
  if (!app->InitInstance()) throw std::runtime_error("the viewer did not start");
  Pump(desktop);
  f.firstScreenSeconds = Since(start);
  // Without a paint there is no time to subtract from, and the figure keeps its 0.
  if (clock.painted()) f.firstPaintSeconds = std::chrono::duration<double>(clock.lastPaint() - start).count();
  if (clock.textPainted()) f.firstTextSeconds = std::chrono::duration<double>(clock.firstTextPaint() - start).count();
  COrvelaView* view = ActiveOrvelaView();
  if (!view) throw std::runtime_error("no view");
  f.firstPassLines = view->m_lineIndex.Count();
  std::snprintf(f.firstStatus, sizeof f.firstStatus, "%s", view->m_strStatus.ToUtf8().c_str());
  if (firstScreenOnly) {
    if (statusAndNumbers) f.endAtFirstScreenSeconds = TimeInput(desktop, [&] { desktop.injectKey(kKeyEnd); });
    f.ok = true;
    return;
  }
  f.timerRunning = view->m_nTimerId != 0;
  // Back to real speed before waiting, or the ticks would come too fast and their wall time would
  // mean nothing.
  clock.setSpeed(1);
  if (f.timerRunning) {
    // Ticks come every 200 ms; wait for them to reach the end of the file.
    const auto ticks = Clock::now();
    // Ends when the viewer stops its timer, when the end of the file is reached unless untilFull
    // is set, or after an hour, so that a stuck index cannot hang the benchmark.
    while (view->m_nTimerId != 0 && (untilFull || view->m_nextIndexPos < length) && Since(ticks) < 3600) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The clock starts after the sleep, which keeps the waiting out of the work figures; it is
      // still part of ticksSeconds.
      const auto work = Clock::now();
      Pump(desktop);
      const double took = Since(work);
      f.tickWorkSeconds += took;
      f.longestTickSeconds = std::max(f.longestTickSeconds, took);
    }
    f.ticksSeconds = Since(ticks);
    f.tickLines = view->m_lineIndex.Count() - f.firstPassLines;
  }
  if (statusAndNumbers) {
    const auto counting = Clock::now();
    while (view->m_nCountTimer != 0 && Since(counting) < 600) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto work = Clock::now();
      Pump(desktop);
      f.longestCountSliceSeconds = std::max(f.longestCountSliceSeconds, Since(work));
    }
    f.countedSeconds = Since(counting);
    std::snprintf(f.countedStatus, sizeof f.countedStatus, "%s", view->m_strStatus.ToUtf8().c_str());
  }
  // Memory is read before the repeated inputs, so what they allocate does not show up as a cost of
  // indexing.
  f.indexedLines = view->m_lineIndex.Count();
  f.peakResidentKiB = StatusKiB("VmHWM:");
  f.residentKiB = StatusKiB("VmRSS:");
  f.indexBytes = view->m_lineIndex.ResidentBytes();
  if (shortFirstPass) {
    f.ok = true;
    return;
  }

  std::vector<double> end, pageUp, thumb, composeEnd, composePageUp, composeThumb;
  // The order matters: End goes to the bottom, Page Up moves away from it, and the thumb goes to
  // the middle. Composition is timed after each, at the page just reached.
  for (int i = 0; i < kRepeats; ++i) {
    end.push_back(TimeInput(desktop, [&] { desktop.injectKey(kKeyEnd); }));
    if (i == 0) {
      // The text array may hold fewer or more rows than are visible, so the smaller number locates
      // the last row on screen. With no rows, an empty string is recorded.
      const int rows = static_cast<int>(std::min<long long>(view->m_nVisibleRows, view->m_rowText.GetSize()));
      const std::string last = rows > 0 ? view->m_rowText[rows - 1].ToUtf8() : std::string();
      std::snprintf(f.lastRowAfterEnd, sizeof f.lastRowAfterEnd, "%s", last.c_str());
    }
    composeEnd.push_back(TimeCompose(view));
    pageUp.push_back(TimeInput(desktop, [&] { desktop.injectKey(kKeyPageUp); }));
    composePageUp.push_back(TimeCompose(view));
    // A release in the middle, so that the next End moves again.
    thumb.push_back(TimeInput(desktop, [&] { desktop.injectVScroll(SB_THUMBPOSITION, 15000); }));
    composeThumb.push_back(TimeCompose(view));
  }
  f.endSeconds = Median(end);
  f.pageUpSeconds = Median(pageUp);
  f.thumbSeconds = Median(thumb);
  f.composeEndSeconds = Median(composeEnd);
  f.composePageUpSeconds = Median(composePageUp);
  f.composeThumbSeconds = Median(composeThumb);
  if (statusAndNumbers) {
    // Enter alone is timed: the typing before it only fills the prompt.
    const std::uint64_t lines = view->m_numbers.LinesFound(view->m_lineIndex.Count());
    std::vector<double> middle, half;
    for (int i = 0; i < kRepeats; ++i) {
      desktop.injectKey(kKeyEnd);
      Pump(desktop);
      // The target moves on by one line each round, so no two rounds ask for the same one: with
      // 1000 lines they go to 500 up to 520. The End before it makes every jump start from the
      // bottom.
      desktop.injectText(":" + std::to_string(lines / 2 + static_cast<std::uint64_t>(i)));
      Pump(desktop);
      middle.push_back(TimeInput(desktop, [&] { desktop.injectKey(VK_RETURN); }));
      desktop.injectKey(kKeyEnd);
      Pump(desktop);
      desktop.injectText(":50%");
      Pump(desktop);
      half.push_back(TimeInput(desktop, [&] { desktop.injectKey(VK_RETURN); }));
    }
    f.goToMiddleSeconds = Median(middle);
    f.goToHalfSeconds = Median(half);
    f.numberingBytes = view->m_numbers.MemoryBytes();
  }
  // A single call is too short for the clock, so a million are timed together: 0.5 s in all would
  // be 0.5 microseconds each.
  constexpr int kCalls = 1000000;
  const auto calls = Clock::now();
  for (int i = 0; i < kCalls; ++i) view->UpdateScrollBar();
  f.updateScrollBarSeconds = Since(calls) / kCalls;
  f.ok = true;
}

}  // namespace

ViewerFigures RunViewerSession(const std::string& folder, const std::string& path, std::uint64_t maxLines,
                               bool shortFirstPass, bool untilFull, bool statusAndNumbers, bool firstScreenOnly) {
  // Capturing by reference works across the fork because the child has its own copy of the
  // parent's memory, and the call returns only after the child has ended.
  return RunInChildProcess<ViewerFigures>([&](ViewerFigures& f) {
    RunInChild(folder, path, maxLines, shortFirstPass, untilFull, statusAndNumbers, firstScreenOnly, f);
  });
}

}  // namespace orvela::bench
