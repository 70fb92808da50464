#pragma once

#include "clip_catalog.h"
#include "cow_pose.h"
#include "effects.h"

namespace mimlow::art {

struct ClipFrame {
  CowPose pose;
  Marks marks;
};

// The pose and decorations of a clip `t` seconds in. At t = 0 (and at
// t = seconds for clips that do not loop) this is the rest pose, bare.
ClipFrame clip_frame(const ClipSpec& clip, double t);

}  // namespace mimlow::art
