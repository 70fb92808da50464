/*
 * Pins the arithmetic that puts a 400 x 240 screen into a desktop window and takes pointer
 * positions back out of it. FitScale picks a factor for a given area, PlacePicture centres the
 * picture in the drawable, and the two WindowToScreen functions undo that placement, differing
 * only in what a point outside the picture gives.
 */
#include "Layout.h"

#include <gtest/gtest.h>

namespace mimlow::desktop {
namespace {

// Room for the frame can cost a whole factor: 2160 / 240 is exactly 9, but that leaves no height
// over, so the answer is 8.
TEST(Layout, FitScaleIsTheLargestWholeFactorThatLeavesRoomForTheFrame) {
  struct Case {
    Size area;
    int scale;
  };
  const Case cases[] = {
      {{1920, 1080}, 4},  // 1600 x 960 fits under a title bar
      {{1920, 1000}, 3},  // 960 + frame would not
      {{1280, 1024}, 3},
      {{799, 2000}, 1},
      {{300, 200}, 1},  // never below 1
      {{3840, 2160}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.width) + "x" + std::to_string(c.area.height));
    EXPECT_EQ(FitScale(c.area), c.scale);
  }
}

// No frame is allowed for here, so 800 x 480 takes factor 2 exactly. The offset is half of what is
// left, rounded down: 799 - 400 = 399 gives 199.
TEST(Layout, ThePictureTakesTheLargestWholeFactorCentred) {
  struct Case {
    Size drawable;
    Placement place;
  };
  const Case cases[] = {
      {{400, 240}, {0, 0, 1}},    {{800, 480}, {0, 0, 2}},      {{1000, 600}, {100, 60, 2}},
      {{1920, 1080}, {160, 60, 4}}, {{1280, 1024}, {40, 152, 3}}, {{799, 479}, {199, 119, 1}},
      {{300, 200}, {-50, -20, 1}},  // too small: clipped, never shrunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawable.width) + "x" + std::to_string(c.drawable.height));
    EXPECT_EQ(PlacePicture(c.drawable), c.place);
  }
}

TEST(Layout, WindowPointsMapToScreenPixelsAndTheBarsToNothing) {
  struct Case {
    Point window;
    Size windowSize;
    Size drawable;
    std::optional<Point> screen;
  };
  // Window points are first scaled to drawable pixels, then the bar is taken off and the rest
  // divided by the factor: 250 of 500 becomes 500 of 1000, and (500 - 100) / 2 = 200. Point 99
  // lies at -1, which integer division by 2 would turn into 0, so the bar has to be ruled out
  // before dividing.
  const Case cases[] = {
      {{0, 0}, {400, 240}, {400, 240}, Point{0, 0}},
      {{399, 239}, {400, 240}, {400, 240}, Point{399, 239}},
      {{400, 100}, {400, 240}, {400, 240}, std::nullopt},
      {{-1, 100}, {400, 240}, {400, 240}, std::nullopt},
      {{201, 121}, {800, 480}, {800, 480}, Point{100, 60}},
      {{200, 120}, {800, 480}, {800, 480}, Point{100, 60}},
      {{199, 119}, {800, 480}, {800, 480}, Point{99, 59}},
      // Letterboxed: bars of 100 x 60 around a double-size picture.
      {{99, 300}, {1000, 600}, {1000, 600}, std::nullopt},
      {{500, 59}, {1000, 600}, {1000, 600}, std::nullopt},
      {{100, 60}, {1000, 600}, {1000, 600}, Point{0, 0}},
      {{899, 539}, {1000, 600}, {1000, 600}, Point{399, 239}},
      {{900, 540}, {1000, 600}, {1000, 600}, std::nullopt},
      // High density: window coordinates are half the drawable's pixels.
      {{100, 60}, {400, 240}, {800, 480}, Point{100, 60}},
      {{399, 239}, {400, 240}, {800, 480}, Point{399, 239}},
      {{250, 150}, {500, 300}, {1000, 600}, Point{200, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.x) + "," + std::to_string(c.window.y) + " in " +
                 std::to_string(c.windowSize.width) + "x" + std::to_string(c.windowSize.height));
    EXPECT_EQ(WindowToScreen(c.window, c.windowSize, c.drawable), c.screen);
  }
}

TEST(Layout, ADraggedFingerStaysOnTheEdgeOfThePicture) {
  EXPECT_EQ(WindowToScreenClamped({-50, 500}, {400, 240}, {400, 240}), (Point{0, 239}));
  // (950 - 100) / 2 = 425 is held to 399, and 10 - 60 is negative, so it is held to 0.
  EXPECT_EQ(WindowToScreenClamped({950, 10}, {1000, 600}, {1000, 600}), (Point{399, 0}));
  EXPECT_EQ(WindowToScreenClamped({120, 100}, {1000, 600}, {1000, 600}), (Point{10, 20}));
}

}  // namespace
}  // namespace mimlow::desktop
