// A loudspeaker next to the headless microphone: the microphone also hears
// what the speaker played, scaled by a gain and a delay later, as a room
// set-up would bring it back.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/Clock.h"

namespace mimlow::headless {

struct EchoSettings {
  double gain = 0;
  osp::runtime::Duration delay{0};

  // The settings in "GAIN:DELAY_MS" form, or nothing with the reason.
  static std::optional<EchoSettings> Parse(const std::string& text, std::string& error);
  // The shortest delay: the speaker's sound must have played before the
  // microphone can hear it.
  static constexpr std::chrono::milliseconds kMinimumDelay{10};
  static constexpr std::chrono::milliseconds kMaximumDelay{5000};
  static constexpr int kMaximumGain = 16;
};

class EchoPath {
 public:
  explicit EchoPath(EchoSettings settings);

  // Speaker samples (48000 Hz) that played from sample `at` on.
  void Played(std::int64_t at, std::span<const std::int16_t> samples);
  // Adds the echo into microphone samples (32000 Hz, unsigned 8-bit) that
  // begin at sample `from`, clipped to the sample range.
  void AddTo(std::int64_t from, std::vector<std::uint8_t>& heard);

 private:
  std::int16_t SpeakerAt(std::int64_t sample) const;

  EchoSettings settings_;
  std::int64_t delaySamples_;
  std::deque<std::int16_t> played_;  // speaker samples from first_ on
  std::int64_t first_ = 0;
};

}  // namespace mimlow::headless
