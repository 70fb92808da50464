/*
 * Keeps each sound as a start sample and shared data, and builds a read by copying the overlapping
 * parts over silence in the order they were placed.
 */
#include "Microphone.h"

#include <algorithm>

#include "runtime/Host.h"
#include "runtime/SampleTime.h"

namespace mimlow::headless {

void Microphone::Place(osp::runtime::Time at, std::vector<std::uint8_t> samples) {
  Place(at, std::make_shared<const std::vector<std::uint8_t>>(std::move(samples)));
}

void Microphone::Place(osp::runtime::Time at, std::shared_ptr<const std::vector<std::uint8_t>> samples) {
  sounds_.push_back({osp::runtime::SamplesIn(at, osp::runtime::kCaptureRate), std::move(samples)});
}

void Microphone::Forget(osp::runtime::Time t) {
  const std::int64_t before = osp::runtime::SamplesIn(t, osp::runtime::kCaptureRate);
  // A sound that ends exactly at `t` is kept.
  std::erase_if(sounds_, [before](const Sound& sound) {
    return sound.start + static_cast<std::int64_t>(sound.samples->size()) < before;
  });
}

// For [3200, 6400) and 4000 samples placed at 0, a is 3200 and b is 4000, so 800 samples open the
// block and silence fills the rest. An empty or reversed range gives an empty block.
void Microphone::Read(std::int64_t from, std::int64_t to, std::vector<std::uint8_t>& out) const {
  out.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, to - from)), kSilence);
  for (const Sound& sound : sounds_) {
    const std::int64_t end = sound.start + static_cast<std::int64_t>(sound.samples->size());
    const std::int64_t a = std::max(from, sound.start);
    const std::int64_t b = std::min(to, end);
    if (a >= b) continue;
    std::copy(sound.samples->begin() + (a - sound.start), sound.samples->begin() + (b - sound.start),
              out.begin() + (a - from));
  }
}

}  // namespace mimlow::headless
