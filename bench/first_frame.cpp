// Launch to first frame: starts a command and waits until a window of its
// shows something other than black in the middle, then prints the time in
// milliseconds and ends the command. For any program, so peers are timed
// alike. Built and run by bench/desktop-clip.sh.
// Usage: first_frame COMMAND [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

bool ShowsPicture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width < 64 || attributes.height < 64) {
    return false;
  }
  XImage* image = XGetImage(display, window, attributes.width / 2 - 16, attributes.height / 2 - 16, 32, 32,
                            AllPlanes, ZPixmap);
  if (!image) return false;
  bool seen = false;
  for (int y = 0; y < 32 && !seen; ++y) {
    for (int x = 0; x < 32 && !seen; ++x) seen = (XGetPixel(image, x, y) & 0xffffff) != 0;
  }
  XDestroyImage(image);
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_frame COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double ms = -1;
  while (ms < 0) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && ms < 0; ++i) {
        if (ShowsPicture(display, children[i])) {
          ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
      }
      if (children) XFree(children);
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) break;
    usleep(1000);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (ms < 0) {
    std::fprintf(stderr, "first_frame: no picture from %s\n", argv[1]);
    return 1;
  }
  std::printf("%.1f\n", ms);
  return 0;
}
