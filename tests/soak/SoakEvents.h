// A seeded random stream of what a user and the phone do to the application:
// touches anywhere and on the hot regions, key presses, background and
// foreground, screen off and on, and bursts of loud or quiet sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mimlow::soak {

enum class EventKind { Touch, TouchHot, Key, Background, Foreground, ScreenOff, ScreenOn, LoudSound, QuietSound };

struct SoakEvent {
  double at = 0;  // seconds of virtual time
  EventKind kind = EventKind::Touch;
  int x = 0, y = 0;     // touches
  int key = 0;          // an Osp::Ui::KeyCode
  int seconds = 0;      // sound bursts, 1 to 25
  std::uint64_t noise = 0;  // seeds the burst's samples
};

// Events from t = 1 until `length` seconds; the same seed gives the same stream.
std::vector<SoakEvent> MakeSoakEvents(std::uint64_t seed, double length);

// The samples of a burst: unsigned 8-bit at 32000 Hz. Every second of a loud
// burst holds values outside 80..176; a quiet one stays within them.
std::vector<std::uint8_t> BurstSamples(const SoakEvent& event);

std::string Describe(const SoakEvent& event);

}  // namespace mimlow::soak
