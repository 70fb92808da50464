// The test's side of the X display: finds the launcher's window, drives it
// with xdotool as a user would, and reads back what it shows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "av/Image.h"

struct _XDisplay;

namespace mimlow::test {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class XSession {
 public:
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Connected() const { return display_ != nullptr; }

  // The window titled "Mimlow" (and whatever the title adds), once it is
  // shown (0 when none comes).
  unsigned long WaitForWindow();
  Geometry GetGeometry(unsigned long window);

  // xdotool, on the window: a left click at a window point, a key press (an
  // X key name such as "F10" or "ctrl+q"), ...
  bool Xdotool(const std::string& arguments);
  bool Click(unsigned long window, int x, int y);
  bool Key(unsigned long window, const std::string& keys);

  // The window's title (_NET_WM_NAME, UTF-8).
  std::string Title(unsigned long window);
  // The class part of the window's WM_CLASS, and the sizes of the icons it
  // offers in _NET_WM_ICON.
  std::string WindowClass(unsigned long window);
  std::vector<std::pair<int, int>> IconSizes(unsigned long window);

  // What the window shows now, and what the whole screen does.
  std::optional<osp::av::Image> Grab(unsigned long window);
  std::optional<osp::av::Image> GrabScreen();
  Geometry ScreenGeometry();
  // Asks the window to close, as a window manager's close button does.
  void Close(unsigned long window);

 private:
  std::optional<osp::av::Image> GrabArea(unsigned long drawable, int width, int height);

  _XDisplay* display_;
};

}  // namespace mimlow::test
