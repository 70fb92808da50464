/*
 * Finds where a cow part shows by rendering the resting pose twice, once plain and once with that
 * part marked, and comparing the two pictures pixel by pixel. The box around the differing pixels
 * is then held against the part's touch region. One plain render serves all three measurements.
 */
#include "region_fit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "frame_renderer.h"

namespace mimlow::art {
namespace {

// Faint antialiasing at a part's border does not count as showing it.
bool visibly_differs(const std::uint8_t* a, const std::uint8_t* b) {
  // A channel must differ by more than this: 24 still counts as equal, 25 does not.
  constexpr int kThreshold = 24;
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int{a[c]} - int{b[c]}) > kThreshold) return true;
  }
  return false;
}

RegionFit measure(const Image& plain, const char* name, CowPart part, Box region) {
  const Image marked = render_form(CowPose{}, {}, part);
  RegionFit fit;
  fit.part = name;
  fit.region = region;
  fit.region.x1 = std::min<double>(fit.region.x1, kSceneBox.x1 - 1);
  // Starting values are inverted so the first differing pixel sets all four sides; x1 still at -1
  // means none was found.
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -1, y1 = -1;
  for (int y = 0; y < plain.height; ++y) {
    for (int x = 0; x < plain.width; ++x) {
      if (visibly_differs(plain.Pixel(x, y), marked.Pixel(x, y))) {
        x0 = std::min<double>(x0, x);
        y0 = std::min<double>(y0, y);
        x1 = std::max<double>(x1, x + 1);
        y1 = std::max<double>(y1, y + 1);
      }
    }
  }
  // A part that shows nowhere keeps inside false and both shares 0.
  if (x1 < 0) return fit;
  fit.visible = {x0, y0, x1, y1};
  // Regions name their first and last pixel; the visible box ends after its last.
  fit.inside = x0 >= fit.region.x0 - kRegionSlack && y0 >= fit.region.y0 - kRegionSlack &&
               x1 - 1 <= fit.region.x1 + kRegionSlack && y1 - 1 <= fit.region.y1 + kRegionSlack;
  fit.width_share = (x1 - x0) / (fit.region.width() + 1);
  fit.height_share = (y1 - y0) / (fit.region.height() + 1);
  return fit;
}

}  // namespace

std::vector<RegionFit> measure_regions() {
  const Image plain = render_form(CowPose{});
  return {measure(plain, "horn", CowPart::Horn, kHornRegion), measure(plain, "neck", CowPart::Neck, kNeckRegion),
          measure(plain, "udder", CowPart::Udder, kUdderRegion)};
}

}  // namespace mimlow::art
