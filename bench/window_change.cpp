// When a window's picture changes: takes the window's picture now, prints
// "ready", then waits for the picture to differ and prints the wall-clock
// time of that (seconds since the epoch). Built and run by
// bench/sound-server.sh to time a clip's first frame on the screen.
// Usage: window_change WINDOW_ID [TIMEOUT_S]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<unsigned long> Picture(Display* display, Window window, int width, int height) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_change WINDOW_ID [TIMEOUT_S]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_change: no display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const double timeout = argc > 2 ? std::atof(argv[2]) : 10;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  const auto before = Picture(display, window, attributes.width, attributes.height);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (std::chrono::steady_clock::now() < end) {
    // A sample every 2 ms: the figure's resolution.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (Picture(display, window, attributes.width, attributes.height) != before) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      std::printf("%.6f\n", std::chrono::duration<double>(now).count());
      return 0;
    }
  }
  std::fprintf(stderr, "window_change: no change within %.0f s\n", timeout);
  return 1;
}
