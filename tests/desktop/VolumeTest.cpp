// The speaker's volume: its steps, the mute, and what it does to samples.
#include "Volume.h"

#include <gtest/gtest.h>

#include <vector>

namespace mimlow::desktop {
namespace {

// Each case starts from a default-built Volume, so the row with no keys also pins the default:
// step 10, unmuted. The mute is a flag beside the step: Down then Mute shows "volume muted" while
// Step() still gives 9, and a second Mute brings "volume 90%" back.
TEST(Volume, KeysStepBetweenSilentAndFullAndMuteKeepsTheStep) {
  enum Key { Up, Down, Mute };
  struct Case {
    std::vector<Key> keys;
    int step;
    bool muted;
    const char* shown;
  } cases[] = {
      {{}, 10, false, "volume 100%"},
      {{Up}, 10, false, "volume 100%"},  // no further than full
      {{Down, Down, Down}, 7, false, "volume 70%"},
      {std::vector<Key>(12, Down), 0, false, "volume 0%"},  // nor below silent
      {{Down, Mute}, 9, true, "volume muted"},
      {{Down, Mute, Mute}, 9, false, "volume 90%"},
      {{Down, Down, Mute, Up}, 9, false, "volume 90%"},  // a step ends the mute
      {{Mute, Down}, 9, false, "volume 90%"},
  };
  for (const Case& c : cases) {
    Volume volume;
    for (Key key : c.keys) {
      if (key == Up) volume.Up();
      if (key == Down) volume.Down();
      if (key == Mute) volume.ToggleMute();
    }
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(volume.Step(), c.step);
    EXPECT_EQ(volume.Muted(), c.muted);
    EXPECT_EQ(volume.Describe(), c.shown);
  }
  // The constructor limits the step as the keys do: 12 becomes 10. Describe() names the mute
  // rather than a percentage, so the second check does not show what -3 became.
  EXPECT_EQ(Volume(12, false).Step(), 10) << "a step out of range is brought in";
  EXPECT_EQ(Volume(-3, true).Describe(), "volume muted");
}

// The gain is (step / 10) cubed, so step 5 gives 1/8 and step 2 gives 1/125. Exact halves go
// upward: at step 5, 4 becomes 0.5 and is heard as 1, while -4 becomes -0.5 and is heard as 0.
TEST(Volume, SamplesAreScaledByTheCubeOfTheStepRoundedToTheNearest) {
  const std::vector<std::int16_t> full = {0, 1, 3, 4, 5, -4, -5, 8000, -8000, 32767, -32768};
  struct Case {
    int step;
    bool muted;
    std::vector<std::int16_t> heard;
  } cases[] = {
      {10, false, full},                                              // untouched
      {5, false, {0, 0, 0, 1, 1, 0, -1, 1000, -1000, 4096, -4096}},  // an eighth
      {2, false, {0, 0, 0, 0, 0, 0, 0, 64, -64, 262, -262}},          // 1/125
      {0, false, std::vector<std::int16_t>(full.size(), 0)},
      {10, true, std::vector<std::int16_t>(full.size(), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << (c.muted ? ", muted" : ""));
    std::vector<std::int16_t> samples = full;
    Volume(c.step, c.muted).Apply(samples);
    EXPECT_EQ(samples, c.heard);
  }
}

}  // namespace
}  // namespace mimlow::desktop
