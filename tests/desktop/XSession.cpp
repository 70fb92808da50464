/*
 * Finds, reads and drives an application's window on an X display for tests. Geometry, properties
 * and pixels are read over an Xlib connection held for the object's life, while the search for the
 * window and the mouse and keyboard input run xdotool in a shell. The window id ties the two
 * together: the search returns it and the other calls take it. Without a connection the Xlib
 * readers return empty results.
 */
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

#include "ChildProcess.h"

namespace mimlow::test {

// A null name makes Xlib take the display from DISPLAY; if it cannot be opened, display_ stays
// null.
XSession::XSession() : display_(XOpenDisplay(nullptr)) {}

XSession::~XSession() {
  if (display_) XCloseDisplay(display_);
}

unsigned long XSession::WaitForWindow() {
  int status = 0;
  // The pattern takes "Mimlow" alone or followed by a space, so "Mimlow - volume 50%" matches too.
  // If several windows match, strtoul stops at the first line's end and the first id is used. Zero
  // means none appeared in 15 seconds.
  const std::string out = Shell("timeout 15 xdotool search --sync --onlyvisible --name '^Mimlow( |$)' 2>/dev/null", &status);
  if (status != 0) return 0;
  return std::strtoul(out.c_str(), nullptr, 10);
}

Geometry XSession::GetGeometry(unsigned long window) {
  Geometry g;
  XWindowAttributes attributes;
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes)) return g;
  Window child;
  // The attributes give a position relative to the parent window, so the window's own origin is
  // translated to the root to get screen coordinates.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
  g.width = attributes.width;
  g.height = attributes.height;
  return g;
}

std::string XSession::Title(unsigned long window) {
  if (!display_) return {};
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  // The length is counted in 32-bit units, so 4096 allows 16384 bytes of title.
  if (XGetWindowProperty(display_, window, name, 0, 4096, False, utf8, &type, &format, &count, &left, &data) !=
          Success || !data) {
    return {};
  }
  std::string title(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return title;
}

std::string XSession::WindowClass(unsigned long window) {
  XClassHint hint{};
  if (!display_ || !XGetClassHint(display_, window, &hint)) return {};
  std::string name = hint.res_class ? hint.res_class : "";
  // Xlib allocates both strings, so the unused res_name has to be freed as well.
  XFree(hint.res_name);
  XFree(hint.res_class);
  return name;
}

std::vector<std::pair<int, int>> XSession::IconSizes(unsigned long window) {
  std::vector<std::pair<int, int>> sizes;
  if (!display_) return sizes;
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
  if (XGetWindowProperty(display_, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &left,
                         &data) != Success || !data) {
    return sizes;
  }
  // Width, height, then width * height pixels, for each icon in turn.
  const auto* words = reinterpret_cast<const unsigned long*>(data);
  // Xlib hands 32-bit property items over as longs, whatever a long's size, so i counts items, not
  // bytes. A 16 by 16 icon fills 2 + 256 = 258 of them, and the next header is at 258.
  for (unsigned long i = 0; i + 2 <= count;) {
    const unsigned long w = words[i], h = words[i + 1];
    sizes.emplace_back(static_cast<int>(w), static_cast<int>(h));
    i += 2 + w * h;
  }
  XFree(data);
  return sizes;
}

bool XSession::Xdotool(const std::string& arguments) {
  int status = 0;
  Shell("timeout 15 xdotool " + arguments + " 2>&1", &status);
  return status == 0;
}

bool XSession::Click(unsigned long window, int x, int y) {
  return Xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                 std::to_string(y) + " click 1");
}

bool XSession::Key(unsigned long window, const std::string& keys) {
  // Keys go where the pointer is (there is no window manager to give focus).
  const Geometry g = GetGeometry(window);
  // The last pixel inside the window: with x 0 and width 320 that is 319, as 320 would already be
  // outside.
  return Xdotool("mousemove " + std::to_string(g.x + g.width - 1) + " " + std::to_string(g.y + g.height - 1) +
                 " key " + keys);
}

std::optional<osp::av::Image> XSession::Grab(unsigned long window) {
  if (!display_) return std::nullopt;
  XSync(display_, False);
  const Geometry g = GetGeometry(window);
  return GrabArea(window, g.width, g.height);
}

Geometry XSession::ScreenGeometry() { return display_ ? GetGeometry(DefaultRootWindow(display_)) : Geometry{}; }

std::optional<osp::av::Image> XSession::GrabScreen() {
  if (!display_) return std::nullopt;
  XSync(display_, False);
  const Geometry g = ScreenGeometry();
  return GrabArea(DefaultRootWindow(display_), g.width, g.height);
}

std::optional<osp::av::Image> XSession::GrabArea(unsigned long drawable, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // A window that reaches past the screen cannot be read whole; the test
  // keeps it on the screen, and a failure is a missing picture, not an exit.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XImage* image = XGetImage(display_, drawable, 0, 0, width, height, AllPlanes, ZPixmap);
  // Xlib's error handler is shared by the whole process, and its default one exits. The sync
  // brings in any outstanding error while the quiet handler is still set.
  XSync(display_, False);
  XSetErrorHandler(previous);
  if (!image) return std::nullopt;
  // Counts the zero bits below a channel's mask: 0xff0000 gives 16, so pixel 0x123456 yields red
  // 0x12. A mask of zero gives 0 instead of looping for ever.
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
  };
  osp::av::Image out = osp::av::Image::Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      std::uint8_t* q = out.Pixel(x, y);
      q[0] = static_cast<std::uint8_t>((p & image->red_mask) >> shift(image->red_mask));
      q[1] = static_cast<std::uint8_t>((p & image->green_mask) >> shift(image->green_mask));
      q[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> shift(image->blue_mask));
    }
  }
  XDestroyImage(image);
  return out;
}

// Asks the application to close, as a window manager's close button does, rather than destroying
// the window, so its own quitting code runs.
void XSession::Close(unsigned long window) {
  if (!display_) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  // XSendEvent only queues the request and waits for no reply; without the flush it could stay in
  // the buffer.
  XFlush(display_);
}

}  // namespace mimlow::test
