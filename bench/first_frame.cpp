// Launch to first frame: starts a command and waits until a window of its
// shows something other than black in the middle, then prints the time in
// milliseconds and ends the command. For any program, so peers are timed
// alike. Built by bench/desktop-env.sh.
//
// With --keep the command runs on to its own end once its picture is seen,
// and the line says what it cost from then on, for the work it does after
// its first picture (a clip played, a still shown):
//   <ms to first frame> <CPU ms after it> <CPU ms in all> <peak RSS KiB>
//   <the display server's CPU ms after it>
// CPU in all and the peak are the kernel's account of the process at its
// end (rusage, in microseconds); the CPU up to the first frame is the sum of
// its threads' run times then (/proc, in nanoseconds), as is the display
// server's (process SERVER_PID; 0 without one), which draws what the
// command asks it to.
// Usage: first_frame [--keep [SERVER_PID]] COMMAND [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

// The run time of every live thread of `pid`, in milliseconds.
double ThreadsCpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  double ns = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double run = 0;
    if (stat >> run) ns += run;
  }
  closedir(dir);
  return ns / 1e6;
}

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
  pid_t server = 0;
  if (keep) {
    ++first;
    if (argc > first && argv[first][0] >= '0' && argv[first][0] <= '9') server = std::atoi(argv[first++]);
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: first_frame [--keep] COMMAND [ARGS...]\n");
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
    // The child's own output would mix with the figures.
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, 1);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  double ms = -1;
  double cpuAtFrame = 0;
  double serverAtFrame = 0;
  bool ended = false;
  int status = 0;
  rusage usage{};
  while (ms < 0) {
    if (wait4(child, &status, WNOHANG, &usage) == child) {
      ended = true;
      break;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && ms < 0; ++i) {
        if (ShowsPicture(display, children[i])) {
          cpuAtFrame = ThreadsCpuMs(child);
          if (server) serverAtFrame = ThreadsCpuMs(server);
          ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
      }
      if (children) XFree(children);
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) break;
    usleep(1000);
  }
  XCloseDisplay(display);
  if (!ended) {
    if (!keep || ms < 0) kill(child, SIGTERM);
    wait4(child, &status, 0, &usage);
  }
  const double serverAfter = server ? ThreadsCpuMs(server) - serverAtFrame : 0;
  if (ms < 0) {
    std::fprintf(stderr, "first_frame: no picture from %s\n", argv[first]);
    return 1;
  }
  if (keep) {
    const double cpu = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    std::printf("%.1f %.3f %.3f %ld %.3f\n", ms, cpu - cpuAtFrame, cpu, usage.ru_maxrss, serverAfter);
  } else {
    std::printf("%.1f\n", ms);
  }
  return 0;
}
