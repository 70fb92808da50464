/*
 * Draws small signs such as notes, hearts and sparkles over a picture. draw_marks sets up
 * position, angle, size and opacity for a mark, and the helper for its kind then draws around the
 * origin at full strength in fixed units. Line widths scale with the size too.
 */
#include "effects.h"

#include <cmath>

#include "cairo_handles.h"
#include "cow_paint.h"

namespace mimlow::art {
namespace {

void note_head(cairo_t* cr, double x, double y) {
  ellipse_path(cr, x, y, 4.6, 3.4, -0.4);
  cairo_fill(cr);
}

void draw_note(cairo_t* cr, bool twin) {
  set_rgb(cr, {0.32, 0.16, 0.55});
  note_head(cr, 0, 0);
  cairo_set_line_width(cr, 1.8);
  cairo_move_to(cr, 4, -1);
  cairo_line_to(cr, 4, -17);
  if (twin) {
    note_head(cr, 12, -3);
    cairo_move_to(cr, 16, -4);
    cairo_line_to(cr, 16, -20);
    cairo_stroke(cr);
    cairo_move_to(cr, 4, -17);
    cairo_line_to(cr, 16, -20);
    cairo_line_to(cr, 16, -16);
    cairo_line_to(cr, 4, -13);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else {
    cairo_stroke(cr);
    cairo_move_to(cr, 4, -17);
    cairo_curve_to(cr, 6, -12, 12, -12, 10, -6);
    cairo_stroke(cr);
  }
}

void draw_heart(cairo_t* cr) {
  cairo_move_to(cr, 0, 6);
  cairo_curve_to(cr, -10, -1, -6, -9, 0, -4);
  cairo_curve_to(cr, 6, -9, 10, -1, 0, 6);
  cairo_close_path(cr);
  auto red = make_radial(-2, -3, 0.5, 0, 0, 9);
  cairo_pattern_add_color_stop_rgb(red.get(), 0, 1.0, 0.7, 0.75);
  cairo_pattern_add_color_stop_rgb(red.get(), 1, 0.92, 0.2, 0.35);
  cairo_set_source(cr, red.get());
  cairo_fill_preserve(cr);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

void draw_tap_burst(cairo_t* cr) {
  set_rgb(cr, {1.0, 0.8, 0.1});
  cairo_set_line_width(cr, 2.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 5; ++i) {
    // The angles run from pi to 2 * pi in steps of 45 degrees, and y grows downwards, so the five
    // rays fan out over the upper half. The middle one goes from (0, -7) to (0, -13).
    const double a = M_PI + i * M_PI / 4;
    cairo_move_to(cr, 7 * std::cos(a), 7 * std::sin(a));
    cairo_line_to(cr, 13 * std::cos(a), 13 * std::sin(a));
  }
  cairo_stroke(cr);
}

void draw_sparkle(cairo_t* cr) {
  cairo_move_to(cr, 0, -7);
  // Both control points sit at the same spot near the centre, which pulls the side inwards to
  // about (1.6, -1.6) and leaves sharp points.
  cairo_curve_to(cr, 1, -1, 1, -1, 7, 0);
  cairo_curve_to(cr, 1, 1, 1, 1, 0, 7);
  cairo_curve_to(cr, -1, 1, -1, 1, -7, 0);
  cairo_curve_to(cr, -1, -1, -1, -1, 0, -7);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1.0, 0.92, 0.4);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.85, 0.6, 0.1);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

void draw_wobble_lines(cairo_t* cr) {
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 3; ++i) {
    const double r = 8 + 5 * i;
    cairo_arc(cr, 0, 0, r, -0.5, 0.5);
    // Stroking inside the loop empties the path; otherwise cairo_arc would join one arc to the
    // next with a line.
    cairo_stroke(cr);
  }
}

}  // namespace

void draw_marks(cairo_t* cr, const Marks& marks) {
  for (const Mark& m : marks) {
    if (m.alpha <= 0) continue;
    SavedState keep(cr);
    cairo_translate(cr, m.x, m.y);
    cairo_rotate(cr, m.angle);
    cairo_scale(cr, m.size, m.size);
    // The sign is drawn into a group and faded as one picture. Fading its strokes one by one would
    // let a fill show through the outline over it.
    cairo_push_group(cr);
    switch (m.kind) {
      case Mark::Kind::Note: draw_note(cr, false); break;
      case Mark::Kind::DoubleNote: draw_note(cr, true); break;
      case Mark::Kind::Heart: draw_heart(cr); break;
      case Mark::Kind::TapBurst: draw_tap_burst(cr); break;
      case Mark::Kind::Sparkle: draw_sparkle(cr); break;
      case Mark::Kind::WobbleLines: draw_wobble_lines(cr); break;
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, m.alpha);
  }
}

}  // namespace mimlow::art
