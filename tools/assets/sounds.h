#pragma once

#include "media_files.h"

namespace mimlow::art {

// Each fills `seconds` of mono sound, timed to its clip's motion.
MonoSound boing_sound(double seconds);       // horn: a springy boing
MonoSound giggle_sound(double seconds);      // neck: a giggle
MonoSound moo_sound(double seconds);         // udder: a moo
MonoSound whistle_sound(double seconds);     // a whistled tune
MonoSound tap_dance_sound(double seconds);   // legs: taps on a wooden floor

}  // namespace mimlow::art
