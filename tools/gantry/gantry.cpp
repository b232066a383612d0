// Gantry: an example host for the viewer on X11.
//
// It opens a top-level window titled "Gantry", optionally starts the viewer on
// a file, prints every message the viewer sends it, one line each:
//
//   message 0x0400 wparam 27 lparam 0xC0010001
//
// and replies to it as docs/X11_HOST_PROTOCOL.md describes. When it started
// the viewer, it prints "viewer exited STATUS" when the viewer ends and exits
// with the viewer's status.
//
//   gantry [--orvela PATH] [--no-reply] [--exit-on-message] [FILE [TITLE]]
//
//   --orvela PATH       the viewer to start (default: "orvela" beside gantry)
//   --no-reply          never reply (a hung host)
//   --exit-on-message   exit at once on the first message, without replying
//                       (a host that goes away)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/host_protocol.h"

namespace {

using namespace orvela::platform::x11;

struct Options {
  std::string orvela;
  bool reply = true;
  bool exitOnMessage = false;
  std::vector<std::string> viewerArgs;  // FILE [TITLE]
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--orvela" && i + 1 < argc) {
      o.orvela = argv[++i];
    } else if (a == "--no-reply") {
      o.reply = false;
    } else if (a == "--exit-on-message") {
      o.exitOnMessage = true;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      o.viewerArgs.push_back(a);
    }
  }
  if (o.orvela.empty()) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
    const auto slash = dir.rfind('/');
    o.orvela = (slash == std::string::npos ? std::string(".") : dir.substr(0, slash)) + "/orvela";
  }
  return o.viewerArgs.size() <= 2;
}

Window OpenHostWindow(Display* d) {
  const int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 240, 80, 0,
                                 BlackPixel(d, screen), WhitePixel(d, screen));
  const char title[] = "Gantry";
  XStoreName(d, w, title);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &deleteWindow, 1);
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  XEvent e;
  do XNextEvent(d, &e);
  while (e.type != MapNotify);
  return w;
}

pid_t StartViewer(const Options& o) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args{const_cast<char*>(o.orvela.c_str())};
    for (const auto& a : o.viewerArgs) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(o.orvela.c_str(), args.data());
    std::fprintf(stderr, "gantry: cannot start %s: %s\n", o.orvela.c_str(), std::strerror(errno));
    _exit(127);
  }
  return pid;
}

void Reply(Display* d, const HostMessage& m) {
  XEvent r{};
  r.xclient.type = ClientMessage;
  r.xclient.window = m.replyWindow;
  r.xclient.message_type = XInternAtom(d, kHostReplyAtom, False);
  r.xclient.format = 32;
  const ClientData data = EncodeHostReply({m.serial, 0});
  for (int i = 0; i < 5; ++i) r.xclient.data.l[i] = data[static_cast<size_t>(i)];
  XSendEvent(d, m.replyWindow, False, NoEventMask, &r);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: gantry [--orvela PATH] [--no-reply] [--exit-on-message] [FILE [TITLE]]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "gantry: cannot open the display\n");
    return 1;
  }
  const Window w = OpenHostWindow(d);
  const Atom messageAtom = XInternAtom(d, kHostMessageAtom, False);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  std::printf("ready window 0x%lx\n", w);
  const pid_t viewer = o.viewerArgs.empty() ? -1 : StartViewer(o);

  for (;;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != ClientMessage) continue;
      if (e.xclient.message_type == protocols) return 0;  // closed by the user
      if (e.xclient.message_type != messageAtom || e.xclient.format != 32) continue;
      ClientData data;
      for (int i = 0; i < 5; ++i) data[static_cast<size_t>(i)] = e.xclient.data.l[i];
      const HostMessage m = DecodeHostMessage(data);
      std::printf("message 0x%04X wparam %u lparam 0x%08X\n", m.message, m.wparam, m.lparam);
      if (o.exitOnMessage) {
        XCloseDisplay(d);  // the window goes with the connection
        return 0;
      }
      if (o.reply) Reply(d, m);
    }
    if (viewer > 0) {
      int status = 0;
      if (waitpid(viewer, &status, WNOHANG) == viewer) {
        if (WIFEXITED(status)) {
          std::printf("viewer exited %d\n", WEXITSTATUS(status));
          XCloseDisplay(d);
          return WEXITSTATUS(status);
        }
        std::printf("viewer killed by signal %d\n", WTERMSIG(status));
        XCloseDisplay(d);
        return 128 + WTERMSIG(status);
      }
    }
    XFlush(d);
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 50);  // also the period at which the viewer's end is noticed
  }
}
