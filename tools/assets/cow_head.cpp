/*
 * Draws the head in its own coordinates, with the origin at the middle of the skull, so the caller
 * sets the transform first. draw_head_local lays down the horn and ears, then the skull over their
 * inner ends, then the patch, the curl and the face on top. The face in turn draws the muzzle
 * before the mouth and the cheeks before the eyes. The pose is only read, and its values choose
 * between separate shapes for the mouth and eyes as well as moving them. Marking affects the horn
 * alone here.
 */
#include <algorithm>
#include <cmath>

#include "cow_layout.h"
#include "cow_parts.h"

namespace mimlow::art {
namespace {

// The pivot for horn_angle only: horn_path has its own start point, so changing this moves the
// swing centre and not the horn at rest.
constexpr Point kHornRoot{-32, -5};

// Evaluates a cubic curve in the Bernstein form, so t = 0 gives a and t = 1 gives d.
Point bezier(Point a, Point b, Point c, Point d, double t) {
  const double u = 1 - t;
  return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
          u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

// Outline of a tapered horn along a curved centre line.
void horn_path(cairo_t* cr) {
  const Point a{-26, -19}, b{-60, -19}, c{-80, -48}, d = layout::kHornTip;
  constexpr int kSteps = 48;
  Point left[kSteps + 1], right[kSteps + 1];
  for (int i = 0; i <= kSteps; ++i) {
    const double t = static_cast<double>(i) / kSteps;
    const Point p = bezier(a, b, c, d, t);
    // The direction comes from two nearby points on the curve. Clamping t keeps them on the horn,
    // so at the root and tip the difference is one-sided.
    const Point q = bezier(a, b, c, d, std::min(1.0, t + 0.01));
    const Point o = bezier(a, b, c, d, std::max(0.0, t - 0.01));
    double tx = q.x - o.x, ty = q.y - o.y;
    const double len = std::hypot(tx, ty);
    tx /= len;
    ty /= len;
    // Half the horn's thickness: 10.3 at the root, about 6.3 at t = 0.5 and 0.8 at the tip, where
    // the added 0.8 keeps the end blunt.
    const double half = 9.5 * std::pow(1 - t, 0.8) + 0.8;
    left[i] = {p.x - ty * half, p.y + tx * half};
    right[i] = {p.x + ty * half, p.y - tx * half};
  }
  cairo_move_to(cr, left[0].x, left[0].y);
  for (int i = 1; i <= kSteps; ++i) cairo_line_to(cr, left[i].x, left[i].y);
  // Going back along the other side in reverse makes one closed outline; in forward order the two
  // sides would cross.
  for (int i = kSteps; i >= 0; --i) cairo_line_to(cr, right[i].x, right[i].y);
  cairo_close_path(cr);
}

void skull_path(cairo_t* cr) {
  cairo_new_sub_path(cr);
  // kSkullRadius sets only the height of the crown. The other points are fixed numbers, so
  // changing it does not resize the skull.
  cairo_move_to(cr, 0, -layout::kSkullRadius);
  cairo_curve_to(cr, 29, -40, 46, -22, 44, 4);
  cairo_curve_to(cr, 43, 24, 26, 34, 0, 34);
  cairo_curve_to(cr, -26, 34, -43, 24, -44, 4);
  cairo_curve_to(cr, -46, -22, -29, -40, 0, -layout::kSkullRadius);
  cairo_close_path(cr);
}

void draw_ear(cairo_t* cr, double side, double flap) {
  SavedState keep(cr);
  cairo_translate(cr, side * 38, 6);
  // side is -1 or 1 and mirrors both the position and the turn, so a larger flap lowers both ear
  // tips together.
  cairo_rotate(cr, side * (0.42 + flap));
  ellipse_path(cr, side * 17, 0, 18, 8.5);
  auto fur = make_linear(0, -8, 0, 8);
  add_stop(fur.get(), 0, palette::kFurLight);
  add_stop(fur.get(), 1, palette::kFurShade);
  fill_and_outline(cr, fur.get(), false);
  ellipse_path(cr, side * 19, 1, 11, 4.2);
  set_rgb(cr, palette::kPinkShade);
  cairo_fill(cr);
}

void draw_eye(cairo_t* cr, double x, const CowPose& pose) {
  constexpr double kY = -6, kRx = 8.5, kRy = 10.5;
  // Joy closes the eye as well: eye_open 1 with eye_joy 0.9 gives 0.1, which counts as shut. A
  // fully open eye needs a joy above 0.82 for that, so it then gets the arch.
  const double open = std::clamp(pose.eye_open * (1 - pose.eye_joy), 0.0, 1.0);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (open < 0.18) {
    // Shut: a happy arch when joyful, a resting curve when blinking.
    cairo_set_line_width(cr, 2.6);
    if (pose.eye_joy > 0.5) {
      cairo_move_to(cr, x - 7, kY + 3);
      cairo_curve_to(cr, x - 4, kY - 6, x + 4, kY - 6, x + 7, kY + 3);
    } else {
      cairo_move_to(cr, x - 7.5, kY + 1);
      cairo_curve_to(cr, x - 4, kY + 6, x + 4, kY + 6, x + 7.5, kY + 1);
    }
    cairo_stroke(cr);
    return;
  }
  SavedState keep(cr);
  // The threshold above keeps open at 0.18 or more, so ry is at least 1.89 here.
  const double ry = kRy * open;
  // At open 0.5, ry is 5.25 and cy is -2.85, so the top edge drops from -16.5 to -8.1 while the
  // bottom rises only from 4.5 to 2.4.
  const double cy = kY + (kRy - ry) * 0.6;  // the lid comes down from above
  ellipse_path(cr, x, cy, kRx, ry);
  set_rgb(cr, {1, 1, 1});
  cairo_fill_preserve(cr);
  cairo_save(cr);
  // Keeps the iris and its glint inside the white when the pupil wanders or the lid is low.
  cairo_clip_preserve(cr);
  const double px = x + 0.8 + pose.pupil_dx, py = kY + 2 + pose.pupil_dy;
  auto iris = make_radial(px - 1, py - 1, 0.5, px, py, 5.6);
  cairo_pattern_add_color_stop_rgb(iris.get(), 0, 0.35, 0.25, 0.2);
  cairo_pattern_add_color_stop_rgb(iris.get(), 1, 0.08, 0.06, 0.06);
  // The clip call kept the eye's path, which would otherwise be filled together with the iris.
  cairo_new_path(cr);
  cairo_arc(cr, px, py, 5.6, 0, 2 * M_PI);
  cairo_set_source(cr, iris.get());
  cairo_fill(cr);
  set_rgb(cr, {1, 1, 1});
  cairo_arc(cr, px - 1.8, py - 2.2, 1.8, 0, 2 * M_PI);
  cairo_fill(cr);
  // The clip has to go before the outline, or the outer half of that stroke would be lost.
  cairo_restore(cr);
  ellipse_path(cr, x, cy, kRx, ry);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
}

void draw_mouth(cairo_t* cr, const CowPose& pose) {
  const Point m = layout::kMouth;
  set_rgb(cr, palette::kOutline);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 2.2);
  // A pucker above 0.3 wins over mouth_open, which is then ignored.
  if (pose.pucker > 0.3) {
    // Pursed lips: a small round "o".
    const double k = (pose.pucker - 0.3) / 0.7;
    const double rx = 3 + 2.6 * k, ry = 2.5 + 3.2 * k;
    ellipse_path(cr, m.x - 2, m.y - 1, rx + 2.6, ry + 2.4);
    set_rgb(cr, {0.9, 0.45, 0.5});
    cairo_fill_preserve(cr);
    set_rgb(cr, palette::kOutline);
    cairo_stroke(cr);
    ellipse_path(cr, m.x - 2, m.y - 1, rx * 0.55, ry * 0.55);
    set_rgb(cr, palette::kMouth);
    cairo_fill(cr);
    return;
  }
  // Below the whistling threshold a pucker only narrows the mouth, from a half width of 12 down to
  // 9.84 at 0.3.
  const double half = 12 * (1 - 0.6 * pose.pucker);
  const double open = std::clamp(pose.mouth_open, 0.0, 1.0);
  if (open < 0.05) {
    cairo_move_to(cr, m.x - half, m.y - 2);
    cairo_curve_to(cr, m.x - half * 0.4, m.y + 5, m.x + half * 0.4, m.y + 5, m.x + half, m.y - 2);
    cairo_stroke(cr);
    return;
  }
  // This is the depth of the control points, not of the lip: at open 1 it is 16, and the lower
  // edge reaches 11.5 below the mouth point.
  const double depth = 3 + 13 * open;
  cairo_move_to(cr, m.x - half, m.y - 2);
  cairo_curve_to(cr, m.x - half * 0.4, m.y + 1, m.x + half * 0.4, m.y + 1, m.x + half, m.y - 2);
  cairo_curve_to(cr, m.x + half * 0.8, m.y + depth, m.x - half * 0.8, m.y + depth, m.x - half, m.y - 2);
  cairo_close_path(cr);
  set_rgb(cr, palette::kMouth);
  cairo_fill_preserve(cr);
  {
    SavedState keep(cr);
    cairo_clip_preserve(cr);
    ellipse_path(cr, m.x + 1, m.y + depth * 0.75, half * 0.6, depth * 0.4);
    set_rgb(cr, palette::kTongue);
    cairo_fill(cr);
  }
  set_rgb(cr, palette::kOutline);
  cairo_stroke(cr);
}

}  // namespace

void draw_horn_local(cairo_t* cr, const CowPose& pose, bool marked) {
  SavedState keep(cr);
  // Shifting to the root, turning and shifting back leaves the root fixed. The gradient, rings and
  // highlight use the same axes and so turn with the horn.
  cairo_translate(cr, kHornRoot.x, kHornRoot.y);
  cairo_rotate(cr, pose.horn_angle);
  cairo_translate(cr, -kHornRoot.x, -kHornRoot.y);
  auto ivory = make_linear(-30, -10, -78, -60);
  add_stop(ivory.get(), 0, palette::kHornLight);
  add_stop(ivory.get(), 0.5, {0.98, 0.9, 0.72});
  add_stop(ivory.get(), 1, palette::kHornShade);
  horn_path(cr);
  fill_and_outline(cr, ivory.get(), marked);
  // The rings and highlight would break up the flat marker colour.
  if (marked) return;
  // Growth rings near the root and a highlight along the horn.
  horn_path(cr);
  cairo_clip(cr);
  set_rgba(cr, palette::kHornShade, 0.9);
  cairo_set_line_width(cr, 1.6);
  for (const double x : {-44.0, -52.0}) {
    // The second ring sits 8 further left and 1.6 higher, following the rise of the horn. The clip
    // trims both rings to the horn's edge.
    cairo_move_to(cr, x + 3, -17 + (x + 44) * 0.2);
    cairo_curve_to(cr, x - 1, -10, x - 1, -4, x + 1, 5 + (x + 44) * 0.2);
    cairo_stroke(cr);
  }
  set_rgba(cr, {1, 1, 1}, 0.7);
  cairo_set_line_width(cr, 2.2);
  cairo_move_to(cr, -58, -12);
  cairo_curve_to(cr, -68, -22, -72, -40, -68, -58);
  cairo_stroke(cr);
}

void draw_face_local(cairo_t* cr, const CowPose& pose) {
  // Muzzle.
  ellipse_path(cr, 0, 28, 37, 21);
  auto pink = make_radial(-10, 18, 3, 0, 28, 40);
  add_stop(pink.get(), 0, {1.0, 0.9, 0.88});
  add_stop(pink.get(), 0.4, palette::kPinkLight);
  add_stop(pink.get(), 1, palette::kPinkShade);
  fill_and_outline(cr, pink.get(), false);
  for (const double side : {-1.0, 1.0}) {
    ellipse_path(cr, side * 13, 22, 4.2, 2.8, side * 0.5);
    set_rgb(cr, {0.55, 0.25, 0.3});
    cairo_fill(cr);
  }
  draw_mouth(cr, pose);

  // Cheeks: always a little rosy, red when blushing.
  for (const double side : {-1.0, 1.0}) {
    // Alpha runs from 0.28 without a blush to 0.83 at a full one.
    const double a = 0.28 + 0.55 * std::clamp(pose.blush, 0.0, 1.0);
    auto glow = make_radial(side * 27, 8, 0, side * 27, 8, 10 + 3 * pose.blush);
    cairo_pattern_add_color_stop_rgba(glow.get(), 0, palette::kBlush.r, palette::kBlush.g, palette::kBlush.b, a);
    cairo_pattern_add_color_stop_rgba(glow.get(), 1, palette::kBlush.r, palette::kBlush.g, palette::kBlush.b, 0);
    cairo_set_source(cr, glow.get());
    ellipse_path(cr, side * 27, 8, 13 + 3 * pose.blush, 9 + 2 * pose.blush);
    cairo_fill(cr);
    if (pose.blush > 0.3) {
      // The blush lines fade in from nothing at 0.3 and reach full strength at 0.8, so they do not
      // pop into view.
      set_rgba(cr, {0.85, 0.25, 0.35}, std::min(1.0, (pose.blush - 0.3) * 2));
      cairo_set_line_width(cr, 1.4);
      for (int k = -1; k <= 1; ++k) {
        cairo_move_to(cr, side * 27 + k * 4 + 1.5, 5);
        cairo_line_to(cr, side * 27 + k * 4 - 1.5, 11);
      }
      cairo_stroke(cr);
    }
  }

  draw_eye(cr, -14, pose);
  draw_eye(cr, 14, pose);
}

void draw_head_local(cairo_t* cr, const CowPose& pose, CowPart marked) {
  draw_horn_local(cr, pose, marked == CowPart::Horn);
  draw_ear(cr, -1, pose.ear_angle);
  draw_ear(cr, 1, pose.ear_angle);

  auto fur = fur_gradient(-40, -40, 40, 34);
  skull_path(cr);
  fill_and_outline(cr, fur.get(), false);
  {
    // A brown patch over one eye, inside the skull.
    SavedState keep(cr);
    skull_path(cr);
    cairo_clip(cr);
    // The patch overshoots the skull at the top and right, and the clip gives it the skull's edge.
    cairo_move_to(cr, 4, -44);
    cairo_curve_to(cr, 14, -30, 4, -18, 8, -6);
    cairo_curve_to(cr, 10, 6, 26, 10, 34, 2);
    cairo_curve_to(cr, 46, -8, 46, -40, 30, -46);
    cairo_close_path(cr);
    auto spot = make_linear(0, -44, 30, 10);
    cairo_pattern_add_color_stop_rgb(spot.get(), 0, 0.56, 0.38, 0.28);
    cairo_pattern_add_color_stop_rgb(spot.get(), 1, 0.40, 0.26, 0.2);
    cairo_set_source(cr, spot.get());
    cairo_fill(cr);
    skull_path(cr);
    set_rgb(cr, palette::kOutline);
    // The clip hides the outer half of this stroke, so doubling the width leaves a full 2.4
    // visible inside the edge, over the rim of the patch.
    cairo_set_line_width(cr, kOutlineWidth * 2);
    cairo_stroke(cr);
  }
  // A curl of hair on the crown.
  set_rgb(cr, {0.50, 0.33, 0.25});
  cairo_move_to(cr, -10, -37);
  cairo_curve_to(cr, -12, -50, 2, -54, 4, -46);
  cairo_curve_to(cr, 5, -40, -3, -40, -2, -45);
  cairo_curve_to(cr, 4, -50, 12, -44, 8, -37);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);

  draw_face_local(cr, pose);
}

}  // namespace mimlow::art
