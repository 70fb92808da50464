/*
 * Draws the shadow, legs, tail, neck, body and udder with cairo, placing them from the rest
 * positions in layout plus the offsets of a CowPose. Path helpers leave a current path that
 * fill_and_outline or tube then uses up, so a shape needed twice is built twice. Parts overlap, so
 * the order in which the caller draws them decides which joints are hidden. body_bob moves
 * whatever hangs on the body, while the hooves follow only their own lift and shift, so a bob
 * changes the distance a leg has to span.
 */
#include <cmath>

#include "cow_layout.h"
#include "cow_parts.h"

namespace mimlow::art {
namespace {

// The chest is squarer than the rump so that the neck joins a flat front;
// the back sags a little and the belly bulges.
void body_path(cairo_t* cr, double bob) {
  const double x0 = layout::kBodyTopLeft.x, y0 = layout::kBodyTopLeft.y + bob;
  const double x1 = layout::kBodyBottomRight.x, y1 = layout::kBodyBottomRight.y + bob;
  constexpr double kRump = 36, kShoulder = 28, kChest = 16;
  cairo_new_sub_path(cr);
  // The outline runs clockwise on screen from the left side. cairo_arc first joins the current
  // point to its own start, which gives the short rear side from y 66 to y 70 at rest; the front
  // side comes from cairo_close_path.
  cairo_move_to(cr, x0, y0 + kShoulder);
  cairo_arc(cr, x0 + kShoulder, y0 + kShoulder, kShoulder, M_PI, 3 * M_PI / 2);
  cairo_curve_to(cr, x0 + 70, y0 + 5, x1 - 80, y0 + 4, x1 - kRump, y0);
  cairo_arc(cr, x1 - kRump, y0 + kRump, kRump, -M_PI / 2, 0);
  cairo_arc(cr, x1 - kRump, y1 - kRump, kRump, 0, M_PI / 2);
  cairo_curve_to(cr, x1 - 70, y1 + 7, x0 + 50, y1 + 7, x0 + kChest, y1);
  cairo_arc(cr, x0 + kChest, y1 - kChest, kChest, M_PI / 2, M_PI);
  cairo_close_path(cr);
}

// Strokes a centre line twice, wide in the outline colour and narrower in
// `fill`, which draws a tube with an outline.
void tube(cairo_t* cr, cairo_pattern_t* fill, double width, bool marked) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  set_rgb(cr, marked ? palette::kMarker : palette::kOutline);
  // For a width of 21 this stroke is 21 + 2 * 2.4 = 25.8 wide, so 2.4 of it stays visible on
  // either side of the second stroke.
  cairo_set_line_width(cr, width + 2 * kOutlineWidth);
  // The path has to survive here because the second stroke runs along the same centre line.
  cairo_stroke_preserve(cr);
  if (marked) {
    set_rgb(cr, palette::kMarker);
  } else {
    cairo_set_source(cr, fill);
  }
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

bool is_far(Leg leg) { return leg == Leg::FarFront || leg == Leg::FarHind; }

}  // namespace

void draw_shadow(cairo_t* cr, const CowPose& pose) {
  // The shadow gets smaller and fainter as the cow rises: at lift 0 the factor is 1, at lift 40 it
  // is 0.5, which halves the radii and takes alpha from 0.22 to 0.11.
  const double shrink = 1.0 / (1.0 + pose.lift / 40.0);
  const double alpha = 0.22 * shrink;
  set_rgba(cr, {0.1, 0.25, 0.05}, alpha);
  ellipse_path(cr, 290, layout::kGroundY + 3, 78 * shrink, 8 * shrink);
  cairo_fill(cr);
  // The head has its own shadow, which follows the head sideways but ignores head_dy.
  ellipse_path(cr, layout::kHeadCentre.x + pose.head_dx, layout::kGroundY + 4, 44 * shrink, 6 * shrink);
  cairo_fill(cr);
}

// Poses one leg by placing the hip and hoof first and working out the knee from the distance
// between them. The hip moves with body_bob and the hoof does not, so lowering the body bends a
// standing leg without any hoof offset.
void draw_leg(cairo_t* cr, const CowPose& pose, Leg leg) {
  const auto i = static_cast<int>(leg);
  const Point hip{layout::kHips[i].x, layout::kHips[i].y + pose.body_bob};
  const Point rest_hoof = layout::kHooves[i];
  const Point hoof{rest_hoof.x - pose.hoof_shift[i], rest_hoof.y - pose.hoof_lift[i]};
  // The leg's full length is its rest distance, taken without the bob, so the leg is straight at
  // rest.
  const double length = std::hypot(rest_hoof.x - layout::kHips[i].x, rest_hoof.y - layout::kHips[i].y);

  // Two equal bones; the knee bends forward (to the left) when the hoof comes up.
  const double dx = hoof.x - hip.x, dy = hoof.y - hip.y;
  const double d = std::hypot(dx, dy);
  // If the hoof is at or beyond full reach, the knee stays at this midpoint and the leg is drawn
  // straight, stretched to meet the hoof.
  Point knee{(hip.x + hoof.x) / 2, (hip.y + hoof.y) / 2};
  if (d < length) {
    // Half the leg is the hypotenuse and half of d is one side, so Pythagoras gives the knee's
    // distance from the midpoint. With the far front hoof raised by 20, length is about 117.07 and
    // d about 97.08, so bend is sqrt(13705 / 4 - 9425 / 4), about 32.7.
    const double bend = std::sqrt(length * length / 4 - d * d / 4);
    const double nx = dy / d, ny = -dx / d;  // points left for a leg going down
    knee.x += nx * bend;
    knee.y += ny * bend;
  }

  const bool far = is_far(leg);
  const double width = far ? 19 : 21;
  // Both ends share the same y, so the shade varies only across the leg. It is fixed to the hip,
  // and parts that swing past either end keep the end colour.
  auto fur = make_linear(hip.x - width / 2, 0, hip.x + width / 2, 0);
  add_stop(fur.get(), 0, palette::kFurLight);
  add_stop(fur.get(), 1, far ? palette::kFarFurShade : palette::kFurShade);
  cairo_move_to(cr, hip.x, hip.y);
  cairo_line_to(cr, knee.x, knee.y);
  cairo_line_to(cr, hoof.x, hoof.y - 6);
  tube(cr, fur.get(), width, false);

  // Hoof: a rounded block turned along the lower bone.
  SavedState keep(cr);
  cairo_translate(cr, hoof.x, hoof.y);
  // A lower bone pointing straight down has the angle pi / 2, so subtracting that leaves an
  // upright hoof unturned.
  cairo_rotate(cr, std::atan2(hoof.y - knee.y, hoof.x - knee.x) - M_PI / 2);
  const double hw = width / 2 + 2;
  cairo_move_to(cr, -hw, -9);
  cairo_line_to(cr, hw, -9);
  cairo_curve_to(cr, hw + 1, -3, hw + 2, 0, hw, 0);
  cairo_line_to(cr, -hw - 1, 0);
  cairo_curve_to(cr, -hw - 3, 0, -hw - 1, -3, -hw, -9);
  cairo_close_path(cr);
  // The gradient is set as source under the turned axes, so its light side turns with the hoof.
  auto hoof_shade = make_linear(-hw, 0, hw, 0);
  add_stop(hoof_shade.get(), 0, {0.48, 0.43, 0.44});
  add_stop(hoof_shade.get(), 1, far ? Rgb{0.22, 0.19, 0.2} : palette::kHoof);
  fill_and_outline(cr, hoof_shade.get(), false);
}

void draw_tail(cairo_t* cr, const CowPose& pose) {
  SavedState keep(cr);
  const Point root = layout::kTailRoot;
  cairo_translate(cr, root.x, root.y + pose.body_bob);
  // The origin is already at the root, so the tail swings about the point where it meets the body.
  // That point lies inside the body's outline and is covered when the body is drawn later.
  cairo_rotate(cr, pose.tail_angle);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, 14, -6, 20, -18, 12, -30);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, 3.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  // Tuft at the end.
  cairo_move_to(cr, 12, -30);
  // The tuft starts and ends at (12, -30), where the tail's stroke ended, so the two stay joined
  // at any angle.
  cairo_curve_to(cr, 20, -34, 16, -44, 8, -42);
  cairo_curve_to(cr, 2, -44, 0, -36, 6, -33);
  cairo_curve_to(cr, 2, -30, 6, -26, 12, -30);
  cairo_close_path(cr);
  auto tuft = make_linear(0, -44, 16, -30);
  add_stop(tuft.get(), 0, {0.45, 0.36, 0.33});
  add_stop(tuft.get(), 1, palette::kSpot);
  fill_and_outline(cr, tuft.get(), false);
}

void draw_neck(cairo_t* cr, const CowPose& pose, bool marked) {
  // A thick column from the front of the body down to the back of the head;
  // its ends hide under the body and the head.
  const cairo_matrix_t head = head_local_matrix(pose);
  const double bob = pose.body_bob;
  const Point front_top{layout::kNeckRoot.x, layout::kNeckRoot.y - 10 + bob};
  const Point back_top{layout::kNeckRoot.x - 12, layout::kNeckRoot.y + 26 + bob};
  // The lower end is given in head coordinates and mapped through the head's matrix, so the neck
  // follows the head's shift and turn, while the upper end follows only the body. At rest {43, -2}
  // lands at (172, 161).
  const Point front_bottom = apply(head, {43, -2});
  const Point back_bottom = apply(head, {60, 20});
  cairo_move_to(cr, front_top.x, front_top.y);
  cairo_curve_to(cr, front_top.x - 34, front_top.y + 2, front_bottom.x + 6, front_bottom.y - 56, front_bottom.x,
                 front_bottom.y);
  cairo_line_to(cr, back_bottom.x, back_bottom.y);
  cairo_curve_to(cr, back_bottom.x + 14, back_bottom.y - 14, back_top.x - 3, back_top.y + 24, back_top.x, back_top.y);
  cairo_close_path(cr);
  // The box is taken from the posed points, so the shading keeps covering the neck when the head
  // moves. At rest it runs from (152, 60) to (224, 193).
  auto fur = fur_gradient(std::min(front_top.x, front_bottom.x) - 20, std::min(front_top.y, front_bottom.y),
                          std::max(back_top.x, back_bottom.x) + 10, std::max(back_top.y, back_bottom.y) + 10);
  fill_and_outline(cr, fur.get(), marked);
}

void draw_body(cairo_t* cr, const CowPose& pose) {
  const Point a = layout::kBodyTopLeft;
  const Point b = layout::kBodyBottomRight;
  const double bob = pose.body_bob;
  auto fur = fur_gradient(a.x, a.y + bob, b.x, b.y + bob);
  body_path(cr, bob);
  fill_and_outline(cr, fur.get(), false);

  // Spots, kept inside the body's outline.
  SavedState keep(cr);
  // The path was used up by the outline stroke and is needed again as the clip.
  body_path(cr, bob);
  cairo_clip(cr);
  // The spots have fixed coordinates and need the bob from the transform, whereas body_path adds
  // it by itself. The shift therefore comes after the clip path and is taken back before the last
  // body_path call; otherwise the bob would count twice there.
  cairo_translate(cr, 0, bob);
  auto spot = make_linear(0, 30, 0, 110);
  add_stop(spot.get(), 0, {0.36, 0.29, 0.28});
  add_stop(spot.get(), 1, {0.2, 0.16, 0.16});
  cairo_move_to(cr, 286, 26);
  cairo_curve_to(cr, 300, 40, 326, 34, 322, 54);
  cairo_curve_to(cr, 318, 72, 296, 66, 288, 76);
  cairo_curve_to(cr, 276, 88, 258, 70, 268, 58);
  cairo_curve_to(cr, 276, 48, 264, 32, 274, 24);
  cairo_close_path(cr);
  cairo_move_to(cr, 226, 60);
  cairo_curve_to(cr, 240, 56, 252, 70, 246, 82);
  cairo_curve_to(cr, 240, 94, 226, 90, 218, 96);
  cairo_line_to(cr, 214, 60);
  cairo_close_path(cr);
  // This spot starts at x 352, beyond the body's right edge at 348, and relies on the clip to end
  // at the outline.
  cairo_move_to(cr, 352, 62);
  cairo_curve_to(cr, 340, 60, 330, 72, 336, 84);
  cairo_curve_to(cr, 340, 92, 350, 90, 352, 92);
  cairo_close_path(cr);
  cairo_set_source(cr, spot.get());
  cairo_fill_preserve(cr);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  // Redraw the outline over the spots' cut edges.
  cairo_reset_clip(cr);
  cairo_translate(cr, 0, -bob);
  body_path(cr, bob);
  set_rgb(cr, palette::kOutline);
  cairo_set_line_width(cr, kOutlineWidth);
  cairo_stroke(cr);
}

void draw_udder(cairo_t* cr, const CowPose& pose, bool marked) {
  SavedState keep(cr);
  cairo_translate(cr, 0, pose.body_bob);
  // One gradient serves the teats and the bag, so the shading runs on across both.
  auto pink = make_radial(306, 104, 4, 316, 118, 44);
  add_stop(pink.get(), 0, {1.0, 0.92, 0.93});
  add_stop(pink.get(), 0.35, palette::kPinkLight);
  add_stop(pink.get(), 1, palette::kPinkShade);
  // Teats first; the bag covers their roots.
  for (const double x : {298.0, 312.0, 326.0, 340.0}) {
    const double top = 140;
    // The curve below reaches its lowest point exactly at bottom, so the outer two teats end at
    // 154 and the inner two at 158.
    const double bottom = (x == 298.0 || x == 340.0) ? 154 : 158;
    cairo_move_to(cr, x - 4, top);
    cairo_line_to(cr, x - 3.5, bottom - 3);
    cairo_curve_to(cr, x - 3.5, bottom + 1, x + 3.5, bottom + 1, x + 3.5, bottom - 3);
    cairo_line_to(cr, x + 4, top);
    cairo_close_path(cr);
    fill_and_outline(cr, pink.get(), marked);
  }
  cairo_move_to(cr, 300, 86);
  cairo_curve_to(cr, 290, 100, 286, 120, 290, 134);
  cairo_curve_to(cr, 296, 152, 342, 152, 348, 134);
  cairo_curve_to(cr, 352, 120, 348, 100, 338, 86);
  cairo_close_path(cr);
  fill_and_outline(cr, pink.get(), marked);
  // The shine would put other colours over the flat marker, so a marked udder goes without it.
  if (!marked) {
    // A soft shine.
    set_rgba(cr, {1, 1, 1}, 0.55);
    ellipse_path(cr, 302, 106, 5, 9, 0.35);
    cairo_fill(cr);
  }
}

}  // namespace mimlow::art
