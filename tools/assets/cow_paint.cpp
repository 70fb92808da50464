/*
 * Holds the shared painting steps. fill_and_outline uses up the current path and leaves its
 * colour, width and line style set on the context.
 */
#include "cow_paint.h"

#include <cmath>

namespace mimlow::art {

void fill_and_outline(cairo_t* cr, cairo_pattern_t* pattern, bool marked) {
  if (marked) {
    set_rgb(cr, palette::kMarker);
  } else {
    cairo_set_source(cr, pattern);
  }
  cairo_fill_preserve(cr);
  if (marked) {
    set_rgb(cr, palette::kMarker);
  } else {
    set_rgb(cr, palette::kOutline);
  }
  cairo_set_line_width(cr, kOutlineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

PatternPtr fur_gradient(double x0, double y0, double x1, double y1, Rgb shade) {
  const double cx = x0 + (x1 - x0) * 0.35;
  const double cy = y0 + (y1 - y0) * 0.3;
  // For the body's 137 by 76 box the radius is about 97, and the inner 55 percent of it stays
  // plain light fur.
  const double r = std::hypot(x1 - x0, y1 - y0) * 0.62;
  auto p = make_radial(cx, cy, r * 0.08, cx, cy, r);
  add_stop(p.get(), 0.0, palette::kFurLight);
  add_stop(p.get(), 0.55, palette::kFurLight);
  add_stop(p.get(), 1.0, shade);
  return p;
}

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry, double angle) {
  // Only the path is meant to keep the scaling; a stroke made under it would have an uneven width.
  SavedState keep(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
}

}  // namespace mimlow::art
