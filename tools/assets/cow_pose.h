#pragma once

#include <array>

namespace mimlow::art {

// Legs in drawing order: the far pair behind the body, the near pair in front.
enum class Leg { FarFront = 0, FarHind = 1, NearFront = 2, NearHind = 3 };
inline constexpr int kLegCount = 4;

// Everything that moves on the cow. The default value is the rest pose that
// the still picture shows; every clip starts and ends there.
struct CowPose {
  double lift = 0;          // whole cow raised, pixels (jumps)
  double squash = 0;        // >0 squashes the cow on landing, <0 stretches it
  double head_dx = 0;       // head offset from its rest place, pixels
  double head_dy = 0;
  double head_angle = 0;    // radians, about the middle of the head
  double horn_angle = 0;    // radians, about the horn's root
  double mouth_open = 0;    // 0 closed smile .. 1 wide open
  double pucker = 0;        // 0 .. 1 lips pursed to whistle
  double eye_open = 1;      // 1 open .. 0 shut (blink)
  double eye_joy = 0;       // 0 .. 1 eyes squeezed into happy arcs
  double pupil_dx = 0;      // pupils looking around, pixels
  double pupil_dy = 0;
  double blush = 0;         // 0 .. 1
  double ear_angle = 0;     // radians, both ears flap together
  double tail_angle = 0;    // radians, swish about the root
  double body_bob = 0;      // body (not legs) moved down, pixels
  std::array<double, kLegCount> hoof_lift{};   // hoof raised, pixels
  std::array<double, kLegCount> hoof_shift{};  // hoof moved forward (left), pixels
};

}  // namespace mimlow::art
