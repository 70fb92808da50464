#pragma once

#include <string>
#include <vector>

#include "cow_paint.h"
#include "geometry.h"

namespace mimlow::art {

// Where a touchable part shows in the still picture, against its region.
struct RegionFit {
  std::string part;
  Box region;   // first and last pixel of the touch region, within the panel
  Box visible;  // the part's visible pixels: first pixel to one past the last
  bool inside = false;
  double width_share = 0;   // visible width / region width
  double height_share = 0;  // visible height / region height
};

// Measures the horn, the neck and the udder at rest.
std::vector<RegionFit> measure_regions();

// A part fills "most" of its region when both shares reach this.
inline constexpr double kMinRegionShare = 0.6;
// Antialiased edges may spill this many pixels over a region's border.
inline constexpr double kRegionSlack = 1.0;

}  // namespace mimlow::art
