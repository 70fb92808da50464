// Where the 400 x 240 picture goes in a window: the largest whole scale
// factor that fits, centred, with black bars around it. Pure arithmetic, so
// the mouse mapping and the drawing always agree.
#pragma once

#include <optional>

namespace mimlow::desktop {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Placement {
  int x = 0;  // top left corner, drawable pixels
  int y = 0;
  int factor = 1;  // drawable pixels per screen pixel
  bool operator==(const Placement&) const = default;
};

// The window scale that fits an area (a display's usable bounds, less room
// for the window's frame); at least 1.
int FitScale(Size area);

// The picture's place in a drawable of this size. When the drawable is
// smaller than the screen the factor stays 1 and the picture is clipped.
Placement PlacePicture(Size drawable);

// A point of the window (in window coordinates, which differ from drawable
// pixels on high-density displays) as a screen pixel; nullopt outside the
// picture.
std::optional<Point> WindowToScreen(Point window, Size windowSize, Size drawable);

// The same, but a point outside the picture is moved to its nearest edge
// (a finger dragged off the picture stays on it).
Point WindowToScreenClamped(Point window, Size windowSize, Size drawable);

}  // namespace mimlow::desktop
