#pragma once

#include "cairo_handles.h"

namespace mimlow::art {

// Which part, if any, is painted in a flat marker colour so that its visible
// pixels can be found (used to measure the touch regions).
enum class CowPart { None, Horn, Neck, Udder };

struct Rgb {
  double r, g, b;
};

namespace palette {
inline constexpr Rgb kOutline{0.24, 0.16, 0.13};
inline constexpr Rgb kFurLight{1.0, 1.0, 1.0};
inline constexpr Rgb kFurShade{0.84, 0.85, 0.90};
inline constexpr Rgb kFarFurShade{0.74, 0.75, 0.80};
inline constexpr Rgb kSpot{0.27, 0.21, 0.20};
inline constexpr Rgb kPinkLight{1.0, 0.82, 0.84};
inline constexpr Rgb kPinkShade{0.93, 0.58, 0.65};
inline constexpr Rgb kHornLight{1.0, 0.96, 0.84};
inline constexpr Rgb kHornShade{0.86, 0.74, 0.52};
inline constexpr Rgb kHoof{0.33, 0.29, 0.30};
inline constexpr Rgb kMouth{0.55, 0.14, 0.18};
inline constexpr Rgb kTongue{0.96, 0.45, 0.52};
inline constexpr Rgb kBlush{0.98, 0.45, 0.55};
inline constexpr Rgb kMarker{1.0, 0.0, 1.0};
}  // namespace palette

inline constexpr double kOutlineWidth = 2.4;

inline void set_rgb(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }
inline void set_rgba(cairo_t* cr, Rgb c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }
inline void add_stop(cairo_pattern_t* p, double offset, Rgb c) {
  cairo_pattern_add_color_stop_rgb(p, offset, c.r, c.g, c.b);
}

// Fills the current path with `pattern`, or with the marker colour when
// `marked`, then strokes the outline. Keeps the path when `keep`.
void fill_and_outline(cairo_t* cr, cairo_pattern_t* pattern, bool marked);

// A fur gradient lit from the upper left over the box.
PatternPtr fur_gradient(double x0, double y0, double x1, double y1, Rgb shade = palette::kFurShade);

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0);

}  // namespace mimlow::art
