// The speaker's volume: the platform's own, as a phone's is, so the
// application is never told of it. Ten steps from silent to full, and a
// mute that keeps the step. Set on the event thread; the speaker's device
// thread scales what it plays by it, so that a recording of the speaker
// holds what was heard.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace mimlow::desktop {

class Volume {
 public:
  static constexpr int kSteps = 10;
  explicit Volume(int step = kSteps, bool muted = false);

  int Step() const { return step_; }
  bool Muted() const { return muted_; }
  // A step up or down; either ends a mute, as a phone's side keys do.
  void Up();
  void Down();
  void ToggleMute();

  // "volume 70%", or "volume muted".
  std::string Describe() const;
  // Scales the samples in place. Steps are spaced as loudness is heard: the
  // gain is the cube of the step's fraction (half way is -18 dB).
  void Apply(std::span<std::int16_t> samples) const;

 private:
  void Update();

  int step_;
  bool muted_;
  // The gain in 1/65536ths; read by the device thread.
  std::atomic<std::int32_t> gain_;
};

}  // namespace mimlow::desktop
