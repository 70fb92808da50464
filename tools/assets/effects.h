#pragma once

#include <cairo.h>

#include <vector>

namespace mimlow::art {

// Little decorations drawn over the scene: notes, hearts, taps, wiggles.
struct Mark {
  enum class Kind { Note, DoubleNote, Heart, TapBurst, Sparkle, WobbleLines } kind = Kind::Note;
  double x = 0;
  double y = 0;
  double size = 1;    // scale, 1 = natural
  double alpha = 1;   // 0 .. 1
  double angle = 0;   // radians
};

using Marks = std::vector<Mark>;

void draw_marks(cairo_t* cr, const Marks& marks);

}  // namespace mimlow::art
