#include "Layout.h"

#include <algorithm>
#include <cmath>

#include "runtime/Host.h"

namespace mimlow::desktop {

namespace {

constexpr int kW = osp::runtime::kScreenWidth;
constexpr int kH = osp::runtime::kScreenHeight;
// Room left for a title bar and borders, so a fitted window is all visible.
constexpr int kFrameAllowance = 64;

// The point in drawable pixels, relative to the picture's corner, in screen
// pixels (may lie outside the screen).
Point ToPicture(Point window, Size windowSize, Size drawable) {
  const Placement place = PlacePicture(drawable);
  // Window coordinates to drawable pixels: the ratio is whole on most
  // high-density displays, but need not be. Pixel centres, not edges.
  const double sx = windowSize.width > 0 ? static_cast<double>(drawable.width) / windowSize.width : 1.0;
  const double sy = windowSize.height > 0 ? static_cast<double>(drawable.height) / windowSize.height : 1.0;
  const double px = (window.x + 0.5) * sx - place.x;
  const double py = (window.y + 0.5) * sy - place.y;
  return {static_cast<int>(std::floor(px / place.factor)), static_cast<int>(std::floor(py / place.factor))};
}

}  // namespace

int FitScale(Size area) {
  const int byWidth = area.width / kW;
  const int byHeight = (area.height - kFrameAllowance) / kH;
  return std::max(1, std::min(byWidth, byHeight));
}

Placement PlacePicture(Size drawable) {
  const int factor = std::max(1, std::min(drawable.width / kW, drawable.height / kH));
  return {(drawable.width - kW * factor) / 2, (drawable.height - kH * factor) / 2, factor};
}

std::optional<Point> WindowToScreen(Point window, Size windowSize, Size drawable) {
  const Point p = ToPicture(window, windowSize, drawable);
  if (p.x < 0 || p.y < 0 || p.x >= kW || p.y >= kH) return std::nullopt;
  return p;
}

Point WindowToScreenClamped(Point window, Size windowSize, Size drawable) {
  const Point p = ToPicture(window, windowSize, drawable);
  return {std::clamp(p.x, 0, kW - 1), std::clamp(p.y, 0, kH - 1)};
}

}  // namespace mimlow::desktop
