#include "SoundServerHint.h"

#include <gtest/gtest.h>

#include <string>

namespace mimlow::desktop {
namespace {

TEST(SoundServerHint, AFallBackToTheSoundCardNamesTheMissingServer) {
  const std::string card = "ALSA: Couldn't open audio device: No such file or directory";
  const std::string hint = "no sound server answers (PulseAudio or PipeWire; `pactl info` checks it); without one, " + card;
  struct Case {
    const char* current;  // SDL's driver after its start
    const char* chosen;   // SDL_AUDIODRIVER
    std::string reason;
  } cases[] = {
      {"alsa", nullptr, hint},
      {"alsa", "", hint},
      {nullptr, nullptr, hint},  // no driver started at all
      {"pulseaudio", nullptr, card},
      {"pipewire", nullptr, card},
      // A driver the user chose is the user's business, unless it is a server's.
      {"alsa", "alsa", card},
      {"disk", "disk", card},
      {nullptr, "pulseaudio", hint},
      {nullptr, "pipewire", hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current ? c.current : "no driver") + ", chosen " + (c.chosen ? c.chosen : "none"));
    EXPECT_EQ(AudioFailureReason(card, c.current, c.chosen), c.reason);
  }
}

}  // namespace
}  // namespace mimlow::desktop
