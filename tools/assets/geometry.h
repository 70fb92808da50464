#pragma once

// Screen layout the application uses. All drawing happens in form
// coordinates (400 x 240, origin top-left); clips show the middle part.
namespace mimlow::art {

inline constexpr int kFormWidth = 400;
inline constexpr int kFormHeight = 240;

// The overlay panel that plays clips sits at form x 40..359.
inline constexpr int kPanelX = 40;
inline constexpr int kPanelWidth = 320;
inline constexpr int kPanelHeight = 240;

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] double width() const { return x1 - x0; }
  [[nodiscard]] double height() const { return y1 - y0; }
};

// Touch regions of the application, in form coordinates.
inline constexpr Box kHornRegion{52, 77, 95, 162};
inline constexpr Box kNeckRegion{172, 62, 215, 183};
inline constexpr Box kUdderRegion{285, 80, 370, 160};

// The scene itself must end where the panel ends.
inline constexpr Box kSceneBox{kPanelX, 0, kPanelX + kPanelWidth, kFormHeight};

}  // namespace mimlow::art
