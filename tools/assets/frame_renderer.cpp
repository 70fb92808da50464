/*
 * Renders the cow scene and the icon with cairo. Form and panel pictures share draw_scene and
 * differ only in surface size and origin, so a panel picture lines up with the form columns it
 * covers. The icon is drawn in a 256 unit square and scaled, so the same drawing serves any size
 * and any kind of surface.
 */
#include "frame_renderer.h"

#include <cmath>

#include "cow_drawing.h"
#include "geometry.h"
#include "scene.h"

namespace mimlow::art {
namespace {

void draw_scene(cairo_t* cr, const CowPose& pose, const Marks& marks, CowPart marked) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw_background(cr);
  // The background goes down before the clip is set, so the clip limits only the cow and the
  // marks. The saved state takes the clip away again on return.
  SavedState keep(cr);
  cairo_rectangle(cr, kSceneBox.x0, kSceneBox.y0, kSceneBox.width(), kSceneBox.height());
  cairo_clip(cr);
  draw_cow(cr, pose, marked);
  draw_marks(cr, marks);
}

}  // namespace

Image render_form(const CowPose& pose, const Marks& marks, CowPart marked) {
  auto surface = make_surface(kFormWidth, kFormHeight);
  auto cr = make_context(surface.get());
  draw_scene(cr.get(), pose, marks, marked);
  return image_from_surface(surface.get());
}

Image render_panel(const CowPose& pose, const Marks& marks) {
  auto surface = make_surface(kPanelWidth, kPanelHeight);
  auto cr = make_context(surface.get());
  // Moves form x 40 to panel x 0, so columns 40..359 fill the 320 pixels.
  cairo_translate(cr.get(), -kPanelX, 0);
  draw_scene(cr.get(), pose, marks, CowPart::None);
  return image_from_surface(surface.get());
}

void draw_icon(cairo_t* cr, double size) {
  SavedState keep(cr);
  cairo_scale(cr, size / 256.0, size / 256.0);

  // Badge: sky over a strip of meadow, with a rim.
  cairo_arc(cr, 128, 128, 122, 0, 2 * M_PI);
  auto sky = make_linear(0, 6, 0, 250);
  cairo_pattern_add_color_stop_rgb(sky.get(), 0, 0.46, 0.72, 0.95);
  // Two stops at the same offset make a hard horizon, at y = 6 + 0.68 * 244, about 172.
  cairo_pattern_add_color_stop_rgb(sky.get(), 0.68, 0.84, 0.93, 0.99);
  cairo_pattern_add_color_stop_rgb(sky.get(), 0.68, 0.55, 0.80, 0.38);
  cairo_pattern_add_color_stop_rgb(sky.get(), 1, 0.40, 0.68, 0.28);
  cairo_set_source(cr, sky.get());
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.24, 0.16, 0.13);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);

  // The head spans about x -82..76, y -84..50 in its own coordinates.
  cairo_translate(cr, 136, 150);
  // Scaled by 1.28 about (136, 150), the head covers about x 31..233 and y 42..214, inside the
  // badge.
  cairo_scale(cr, 1.28, 1.28);
  draw_cow_head(cr, CowPose{});
}

SurfacePtr render_icon(int size) {
  auto surface = make_surface(size, size);
  auto context = make_context(surface.get());
  draw_icon(context.get(), size);
  return surface;
}

}  // namespace mimlow::art
