/*
 * Paints the backdrop from back to front, each layer covering part of the one before: sky, sun,
 * clouds, hills, meadow, then tufts and flowers. The order of the calls is therefore the depth
 * order. The helpers take a position in form coordinates and leave no path behind, since each ends
 * in a fill.
 */
#include "scene.h"

#include <cmath>

#include "cairo_handles.h"
#include "cow_layout.h"
#include "geometry.h"

namespace mimlow::art {
namespace {

// The sky gradient ends here, and the meadow's top edge and the hills' feet are placed relative to
// it. The hills' upper control points are fixed numbers, so moving this changes their height.
constexpr double kHorizon = 178;

// Three circles and a flat base go into one path and are filled once. Separate fills at 0.92 alpha
// would show darker seams of double cover where the shapes overlap.
void cloud(cairo_t* cr, double x, double y, double s) {
  cairo_new_path(cr);
  cairo_arc(cr, x, y, 9 * s, 0, 2 * M_PI);
  // Without a new sub-path, cairo_arc would join the last circle to the next with a straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + 12 * s, y - 6 * s, 11 * s, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + 26 * s, y, 9 * s, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_rectangle(cr, x, y, 26 * s, 9 * s);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
  cairo_fill(cr);
}

// Draws three blades as one closed outline standing on y; s scales it about (x, y).
void grass_tuft(cairo_t* cr, double x, double y, double s) {
  cairo_move_to(cr, x - 5 * s, y);
  cairo_curve_to(cr, x - 5 * s, y - 4 * s, x - 7 * s, y - 6 * s, x - 8 * s, y - 8 * s);
  cairo_curve_to(cr, x - 3 * s, y - 6 * s, x - 1 * s, y - 4 * s, x, y - 1 * s);
  cairo_curve_to(cr, x, y - 6 * s, x + 2 * s, y - 9 * s, x + 3 * s, y - 11 * s);
  cairo_curve_to(cr, x + 4 * s, y - 7 * s, x + 4 * s, y - 4 * s, x + 3 * s, y - 1 * s);
  cairo_curve_to(cr, x + 5 * s, y - 4 * s, x + 7 * s, y - 5 * s, x + 9 * s, y - 6 * s);
  cairo_curve_to(cr, x + 7 * s, y - 3 * s, x + 6 * s, y - 1 * s, x + 6 * s, y);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.36, 0.62, 0.25);
  cairo_fill(cr);
}

void flower(cairo_t* cr, double x, double y, double r, double g, double b) {
  for (int i = 0; i < 5; ++i) {
    // Petal centres sit 72 degrees apart on a ring of radius 2.6; at radius 2.1 the petals overlap
    // their neighbours.
    const double a = i * 2 * M_PI / 5;
    cairo_arc(cr, x + 2.6 * std::cos(a), y + 2.6 * std::sin(a), 2.1, 0, 2 * M_PI);
    cairo_close_path(cr);
  }
  cairo_set_source_rgb(cr, r, g, b);
  cairo_fill(cr);
  cairo_arc(cr, x, y, 1.5, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1.0, 0.82, 0.2);
  cairo_fill(cr);
}

}  // namespace

void draw_background(cairo_t* cr) {
  SavedState keep(cr);
  cairo_rectangle(cr, kSceneBox.x0, kSceneBox.y0, kSceneBox.width(), kSceneBox.height());
  cairo_clip(cr);

  auto sky = make_linear(0, 0, 0, kHorizon);
  cairo_pattern_add_color_stop_rgb(sky.get(), 0, 0.46, 0.72, 0.95);
  cairo_pattern_add_color_stop_rgb(sky.get(), 1, 0.84, 0.93, 0.99);
  cairo_set_source(cr, sky.get());
  // Paint needs no path: it covers the whole clip. Below the horizon the gradient goes on with its
  // last colour.
  cairo_paint(cr);

  // Sun with a soft glow, top left where the sky is open.
  auto glow = make_radial(70, 34, 10, 70, 34, 42);
  cairo_pattern_add_color_stop_rgba(glow.get(), 0, 1.0, 0.95, 0.6, 0.8);
  // Alpha falls to 0 exactly at the radius of the filled circle, so the glow has no visible rim.
  cairo_pattern_add_color_stop_rgba(glow.get(), 1, 1.0, 0.95, 0.6, 0.0);
  cairo_set_source(cr, glow.get());
  cairo_arc(cr, 70, 34, 42, 0, 2 * M_PI);
  cairo_fill(cr);
  // The inner circle is shifted up and left of the disc's centre, which moves the highlight there.
  auto sun = make_radial(66, 30, 2, 70, 34, 15);
  cairo_pattern_add_color_stop_rgb(sun.get(), 0, 1.0, 0.98, 0.8);
  cairo_pattern_add_color_stop_rgb(sun.get(), 1, 1.0, 0.84, 0.3);
  cairo_set_source(cr, sun.get());
  cairo_arc(cr, 70, 34, 15, 0, 2 * M_PI);
  cairo_fill(cr);

  cloud(cr, 140, 30, 1.0);
  cloud(cr, 186, 14, 0.7);

  // Far hills.
  auto hill = make_linear(0, 150, 0, kHorizon + 10);
  cairo_pattern_add_color_stop_rgb(hill.get(), 0, 0.62, 0.82, 0.52);
  cairo_pattern_add_color_stop_rgb(hill.get(), 1, 0.52, 0.75, 0.42);
  cairo_move_to(cr, 30, kHorizon + 4);
  cairo_curve_to(cr, 90, 150, 170, 148, 230, kHorizon - 6);
  cairo_curve_to(cr, 280, 150, 340, 146, 380, kHorizon);
  cairo_line_to(cr, 380, kHorizon + 10);
  // The hills' flat foot lies at y 188, while the meadow's top edge stays between 172 and 184, so
  // the meadow hides it.
  cairo_line_to(cr, 30, kHorizon + 10);
  cairo_close_path(cr);
  cairo_set_source(cr, hill.get());
  cairo_fill(cr);

  // Meadow.
  auto meadow = make_linear(0, kHorizon, 0, kFormHeight);
  cairo_pattern_add_color_stop_rgb(meadow.get(), 0, 0.55, 0.80, 0.38);
  cairo_pattern_add_color_stop_rgb(meadow.get(), 1, 0.40, 0.68, 0.28);
  cairo_move_to(cr, 30, kHorizon + 2);
  cairo_curve_to(cr, 150, kHorizon - 6, 260, kHorizon + 6, 380, kHorizon - 2);
  cairo_line_to(cr, 380, kFormHeight);
  cairo_line_to(cr, 30, kFormHeight);
  cairo_close_path(cr);
  cairo_set_source(cr, meadow.get());
  cairo_fill(cr);

  grass_tuft(cr, 52, 232, 1.0);
  grass_tuft(cr, 196, 226, 0.9);
  grass_tuft(cr, 282, 234, 1.1);
  grass_tuft(cr, 352, 222, 0.8);
  grass_tuft(cr, 62, 196, 0.7);
  flower(cr, 58, 214, 1.0, 1.0, 1.0);
  flower(cr, 210, 236, 1.0, 0.6, 0.75);
  flower(cr, 344, 236, 0.75, 0.65, 1.0);
  flower(cr, 182, 202, 1.0, 1.0, 1.0);
}

}  // namespace mimlow::art
