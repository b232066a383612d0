// What the in-process viewer sessions share: the message pump, the view,
// and a child process of their own that hands its figures back whole.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <type_traits>

#include "app/orvela_app.h"
#include "platform/headless/headless_window_system.h"
#include "viewer/orvela_view.h"

namespace orvela::bench {

// Handles everything the desktop has ready, as the message loop would.
inline void Pump(platform::HeadlessWindowSystem& desktop) {
  do {
    int code = 0;
    if (!AfxPumpPendingMessages(&code)) throw std::runtime_error("the viewer ended");
  } while (!desktop.idle());
}

inline COrvelaView* ActiveOrvelaView() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  return frame ? dynamic_cast<COrvelaView*>(frame->GetActiveView()) : nullptr;
}

// Runs run(figures) in a child process, so that its memory and threads are
// its own; Figures is plain data with a char error[] that a failure fills.
template <class Figures, class Run>
Figures RunInChildProcess(Run run) {
  static_assert(std::is_trivially_copyable_v<Figures>);
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    Figures f;
    try {
      run(f);
    } catch (const std::exception& e) {
      std::snprintf(f.error, sizeof f.error, "%s", e.what());
    }
    const ssize_t written = write(channel[1], &f, sizeof f);
    _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
  }
  close(channel[1]);
  Figures f;
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&f);
  for (ssize_t n; got < sizeof f && (n = read(channel[0], bytes + got, sizeof f - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof f) {
    f = Figures{};
    std::snprintf(f.error, sizeof f.error, "the viewer's process ended without figures");
  }
  return f;
}

}  // namespace orvela::bench
