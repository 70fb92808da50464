/*
 * Keeps a step and a mute flag and turns them into one fixed-point gain. Each change ends in
 * Update, which publishes the gain for Apply to read on the device thread.
 */
#include "Volume.h"

#include <algorithm>

namespace mimlow::desktop {

namespace {
constexpr std::int32_t kUnity = 1 << 16;
}  // namespace

Volume::Volume(int step, bool muted) : step_(std::clamp(step, 0, kSteps)), muted_(muted), gain_(kUnity) { Update(); }

void Volume::Up() {
  step_ = std::min(step_ + 1, kSteps);
  muted_ = false;
  Update();
}

void Volume::Down() {
  step_ = std::max(step_ - 1, 0);
  muted_ = false;
  Update();
}

void Volume::ToggleMute() {
  muted_ = !muted_;
  Update();
}

void Volume::Update() {
  const std::int64_t cube = std::int64_t{step_} * step_ * step_;
  // Step 5 gives 125 * 65536 / 1000 = 8192, an eighth of full; a sample of 1000 then comes out as
  // 125.
  const auto gain = muted_ ? 0 : static_cast<std::int32_t>(cube * kUnity / (kSteps * kSteps * kSteps));
  // Relaxed order is enough, since no other data is handed over with the gain.
  gain_.store(gain, std::memory_order_relaxed);
}

std::string Volume::Describe() const {
  return muted_ ? "volume muted" : "volume " + std::to_string(step_ * 100 / kSteps) + "%";
}

void Volume::Apply(std::span<std::int16_t> samples) const {
  const std::int32_t gain = gain_.load(std::memory_order_relaxed);
  if (gain == kUnity) return;
  for (std::int16_t& s : samples) {
    // Rounded to the nearest; the product of two 16-bit values fits.
    s = static_cast<std::int16_t>((s * gain + kUnity / 2) >> 16);
  }
}

}  // namespace mimlow::desktop
