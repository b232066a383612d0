/*
 * Times one viewing of an input, from start-up to the finished index, inside a child process. The
 * settings are written first, then the framework starts on the path or on "-" fed by cat, the
 * first pass is pumped through, and the message loop is stepped until the view's timer stops.
 * Every duration counts from one common start, and the results travel back in a single plain
 * structure.
 */
#include "bench/input_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "bench/real_clock_desktop.h"
#include "bench/session_support.h"
#include "platform/input_stream.h"
#include "platform/module_file.h"
#include "textfile/input_spool.h"

extern char** environ;

namespace orvela::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Starts `cat path` writing into a pipe that becomes this process's standard
// input, which the viewer then takes over as "-".
pid_t StartCatIntoStandardInput(const std::string& path) {
  int pipeFds[2];
  // Both ends close on exec, so cat keeps only the copy placed on its standard output, where dup2
  // clears that flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const char* argv[] = {"cat", path.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char**>(argv), environ);
  // The parent's write end is closed next, whether or not cat started: a pipe reports its end only
  // once every write end is closed.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) throw std::runtime_error("cat did not start");
  ::dup2(pipeFds[0], STDIN_FILENO);
  ::close(pipeFds[0]);
  std::string error;
  if (!platform::DetachStandardInput(error)) throw std::runtime_error(error);
  return pid;
}

void RunInChild(const std::string& folder, const std::string& path, std::uint64_t maxLines, bool fromCat,
                InputSessionFigures& f) {
  platform::OverrideExecutableFilePath(folder + "/orvela");
  // The unnamed stream is destroyed at the end of this statement, so the settings are flushed and
  // closed before the viewer starts.
  std::ofstream(folder + "/Orvela.INI") << "[Alloc]\nMaxNumLines=" << maxLines << "\n";
  auto system = std::make_unique<RealClockDesktop>();
  // Both references are taken before `system` is moved into the framework; the move hands over the
  // pointer and leaves the object where it is.
  RealClockDesktop& clock = *system;
  platform::HeadlessWindowSystem& desktop = system->desktop();
  auto app = std::make_unique<COrvelaApp>();

  const auto start = Clock::now();
  const pid_t cat = fromCat ? StartCatIntoStandardInput(path) : 0;
  if (!AfxWinInit(std::move(system), fromCat ? CString(u"-") : CString::FromUtf8("\"" + path + "\"")))
    throw std::runtime_error("the framework did not start");
  if (!app->InitInstance()) throw std::runtime_error("the viewer did not start");
  Pump(desktop);
  f.firstPassSeconds = Since(start);
  // Checked before the subtraction below, because without a paint firstTextPaint() is still the
  // clock's zero point.
  if (!clock.textPainted()) throw std::runtime_error("no text was painted");
  f.firstScreenSeconds = std::chrono::duration<double>(clock.firstTextPaint() - start).count();
  COrvelaView* view = ActiveOrvelaView();
  if (!view) throw std::runtime_error("no view");
  f.firstPassLines = view->m_lineIndex.Count();
  if (view->m_rowText.GetSize() > 0)
    std::snprintf(f.firstRow, sizeof f.firstRow, "%s", view->m_rowText[0].ToUtf8().c_str());

  // The message loop as it runs: each wait sleeps until the next tick is
  // due. A spool's timer stops once its input ended and all of it is indexed.
  clock.sleepInWaits();
  int code = 0;
  CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile;
  while (view->m_nTimerId != 0 && Since(start) < 3600) {
    if (!AfxStepMessageLoop(&code)) throw std::runtime_error("the viewer ended");
    // Zero means "not seen yet", so only the first sighting is stored, late by at most the loop
    // step just made.
    if (f.inputEndedSeconds == 0 && !file->IsInputArriving()) f.inputEndedSeconds = Since(start);
  }
  f.wholeIndexSeconds = Since(start);
  f.longestBusySeconds = clock.longestBusySeconds();
  f.indexedLines = view->m_lineIndex.Count();
  if (const textfile::InputSpool* spool = file->Spool()) {
    const textfile::InputSpool::Status s = spool->CurrentStatus();
    f.spooledBytes = s.spooled;
    std::snprintf(f.stop, sizeof f.stop, "%s", textfile::StopName(s.stop));
  } else {
    std::snprintf(f.stop, sizeof f.stop, "no spool");
  }
  if (cat != 0) {
    int status = 0;
    ::waitpid(cat, &status, 0);
  }
  // Set last, so a throw at any step above leaves it false.
  f.ok = true;
}

}  // namespace

// The child process keeps the replaced standard input and the framework's global state out of the
// caller.
InputSessionFigures RunInputSession(const std::string& folder, const std::string& path, std::uint64_t maxLines,
                                    bool fromCat) {
  return RunInChildProcess<InputSessionFigures>(
      [&](InputSessionFigures& f) { RunInChild(folder, path, maxLines, fromCat, f); });
}

}  // namespace orvela::bench
