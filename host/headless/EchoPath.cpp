/*
 * Simulates the speaker being heard by the microphone. Played stores speaker samples by their
 * position in time, and AddTo mixes them, delayed and scaled, into captured 8-bit samples.
 * played_[i] is the sample at position first_ + i, and both methods keep that true as the store
 * grows at the back and is trimmed at the front. Sound must be given to Played before the read
 * that should hear it.
 */
#include "EchoPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/Host.h"
#include "runtime/SampleTime.h"

namespace mimlow::headless {

std::optional<EchoSettings> EchoSettings::Parse(const std::string& text, std::string& error) {
  double gain = 0, delayMs = 0;
  int used = 0;
  // %n gives the characters used, which catches trailing text: "0.5:20ms" matches two numbers but
  // uses 6 of 8 characters.
  if (std::sscanf(text.c_str(), "%lf:%lf%n", &gain, &delayMs, &used) != 2 || used != static_cast<int>(text.size())) {
    error = "--echo needs GAIN:DELAY_MS, for example 0.5:20 (got \"" + text + "\")";
    return std::nullopt;
  }
  // Written as a negated range so that "nan", which sscanf accepts, is refused too.
  if (!(gain >= 0 && gain <= kMaximumGain)) {
    error = "--echo: the gain must be between 0 and " + std::to_string(kMaximumGain);
    return std::nullopt;
  }
  if (!(delayMs >= static_cast<double>(kMinimumDelay.count()) && delayMs <= static_cast<double>(kMaximumDelay.count()))) {
    error = "--echo: the delay must be between " + std::to_string(kMinimumDelay.count()) + " and " +
            std::to_string(kMaximumDelay.count()) + " ms";
    return std::nullopt;
  }
  EchoSettings settings;
  settings.gain = gain;
  settings.delay = std::chrono::duration_cast<osp::runtime::Duration>(std::chrono::duration<double, std::milli>(delayMs));
  return settings;
}

EchoPath::EchoPath(EchoSettings settings)
    : settings_(settings), delaySamples_(osp::runtime::SamplesIn(settings.delay, osp::runtime::kSpeakerRate)) {}

void EchoPath::Played(std::int64_t at, std::span<const std::int16_t> samples) {
  const std::int64_t end = first_ + static_cast<std::int64_t>(played_.size());
  // An empty store can start anywhere. Otherwise a gap is filled with silence to keep later
  // positions right: with 50 samples from 100, a write at 160 first adds 10 zeros.
  if (played_.empty()) first_ = at;
  else if (at > end) played_.insert(played_.end(), static_cast<std::size_t>(at - end), 0);
  played_.insert(played_.end(), samples.begin(), samples.end());
}

std::int16_t EchoPath::SpeakerAt(std::int64_t sample) const {
  // Positions outside the store, before the first sound or not yet played, count as silence.
  if (sample < first_ || sample >= first_ + static_cast<std::int64_t>(played_.size())) return 0;
  return played_[static_cast<std::size_t>(sample - first_)];
}

void EchoPath::AddTo(std::int64_t from, std::vector<std::uint8_t>& heard) {
  for (std::size_t i = 0; i < heard.size(); ++i) {
    // The speaker sample that played when this one was heard, a delay ago.
    const std::int64_t sample = (from + static_cast<std::int64_t>(i)) * osp::runtime::kSpeakerRate /
                                    osp::runtime::kCaptureRate -
                                delaySamples_;
    // Dividing by 256 brings 16-bit samples to the 8-bit scale: 12800 at gain 0.5 adds 25. The sum
    // is clamped, so a loud echo saturates instead of wrapping.
    const double echo = settings_.gain * SpeakerAt(sample) / 256.0;
    heard[i] = static_cast<std::uint8_t>(std::clamp(std::lround(heard[i] + echo), 0L, 255L));
  }
  // What the next read can no longer reach is let go.
  const std::int64_t next = (from + static_cast<std::int64_t>(heard.size())) * osp::runtime::kSpeakerRate /
                                osp::runtime::kCaptureRate -
                            delaySamples_;
  // Nothing goes if the next read starts before first_, and everything goes if it starts past the
  // end. Reads must therefore move forward in time, as an earlier one would find silence.
  const auto gone = static_cast<std::size_t>(std::clamp<std::int64_t>(next - first_, 0, static_cast<std::int64_t>(played_.size())));
  played_.erase(played_.begin(), played_.begin() + static_cast<std::ptrdiff_t>(gone));
  first_ += static_cast<std::int64_t>(gone);
}

}  // namespace mimlow::headless
