/*
 * Works directly on the X connection that SDL opened, for what SDL does not cover: one harmless
 * error, placement without a window manager, and a view of the event queue. The window functions
 * first ask SDL for the native handles and take their fallback when the window is not on X11.
 * Xlib's error handler is global to the process, so the code here that replaces it keeps the
 * earlier one.
 */
#include "X11Quirks.h"

#include <SDL_config.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace mimlow::desktop {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

XErrorHandler previous = nullptr;

int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous ? previous(display, error) : 0;
}

// The window a window manager names on the root, and on itself, as the
// sign that it runs; 0 when there is none.
::Window SupportingWindow(Display* display, ::Window of) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  // At most one item is asked for, and the type, format and count are checked before the data is
  // read as a window.
  if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
          Success &&
      data && type == XA_WINDOW && format == 32 && count == 1) {
    named = *reinterpret_cast<::Window*>(data);
  }
  // Xlib allocates the data even when the checks above refuse it.
  if (data) XFree(data);
  return named;
}

bool WindowManagerRuns(Display* display) {
  const ::Window named = SupportingWindow(display, DefaultRootWindow(display));
  // A manager that has gone leaves the root's property naming a window that
  // no longer names itself.
  if (named == 0) return false;
  // The named window may no longer exist, and asking about it then raises an error that Xlib's
  // default handler answers by ending the process.
  auto* before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const bool alive = SupportingWindow(display, named) == named;
  // Errors arrive asynchronously, so the server must have answered everything before the earlier
  // handler returns.
  XSync(display, False);
  XSetErrorHandler(before);
  return alive;
}

}  // namespace
#endif

void TolerateLateWakeups() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The static makes this happen once. A second installation would store IgnoreLateWakeup as its
  // own predecessor, and any other error would then recurse without end.
  static const bool installed = [] {
    previous = XSetErrorHandler(&IgnoreLateWakeup);
    return true;
  }();
  (void)installed;
#endif
}

void PlaceWithoutWindowManager(SDL_Window* window, bool fullscreen, const SDL_Rect& display, const SDL_Rect& windowed) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* x = info.info.x11.display;
  if (WindowManagerRuns(x)) return;
  const SDL_Rect& place = fullscreen ? display : windowed;
  XMoveResizeWindow(x, info.info.x11.window, place.x, place.y, static_cast<unsigned>(place.w),
                    static_cast<unsigned>(place.h));
  if (fullscreen) XRaiseWindow(x, info.info.x11.window);
  // The requests wait in Xlib's buffer until they are flushed.
  XFlush(x);
#else
  (void)window, (void)fullscreen, (void)display, (void)windowed;
#endif
}

int DisplayConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

std::function<bool()> QueuedEvents(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    // QueuedAlready looks only at events already read and does no input or output. The returned
    // function holds the bare display pointer, so it must not be called once SDL has closed the
    // connection.
    return [display] { return XEventsQueued(display, QueuedAlready) > 0; };
  }
#else
  (void)window;
#endif
  return [] { return false; };
}

}  // namespace mimlow::desktop
