/*
 * Lays everything played onto one mono timeline and passes each stretch to the WAV file, the
 * in-memory copy and the tap, whichever are in use. recorded_ is the position of the next sample:
 * Play first fills the gap up to its start with silence, and Close pads to the end of the run. The
 * timeline advances even when no file is open.
 */
#include "SpeakerRecording.h"

#include <vector>

#include "runtime/Host.h"
#include "runtime/SampleTime.h"

namespace mimlow::headless {

bool SpeakerRecording::Open(const std::filesystem::path& path, std::string& error) {
  open_ = writer_.Open(path, osp::runtime::kSpeakerRate, 1, error);
  return open_;
}

void SpeakerRecording::Silence(std::int64_t until) {
  static const std::vector<std::int16_t> quiet(4800, 0);
  // From 1000 to 11000 the rounds add 4800, 4800 and 400 zeros; an `until` already reached adds
  // nothing.
  while (recorded_ < until) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(until - recorded_, 4800));
    Write(std::span(quiet).first(n));
    if (keep_) kept_.insert(kept_.end(), n, 0);
    if (tap_) tap_(std::span(quiet).first(n));
    recorded_ += static_cast<std::int64_t>(n);
  }
}

void SpeakerRecording::Play(std::int64_t at, std::span<const std::int16_t> samples) {
  Silence(at);
  // The host has one playback stream at a time, so `at` is never behind the
  // recording.
  if (at < recorded_) samples = samples.subspan(std::min<std::size_t>(samples.size(), static_cast<std::size_t>(recorded_ - at)));
  Write(samples);
  if (keep_) kept_.insert(kept_.end(), samples.begin(), samples.end());
  if (tap_) tap_(samples);
  recorded_ += static_cast<std::int64_t>(samples.size());
}

void SpeakerRecording::Write(std::span<const std::int16_t> samples) {
  if (!open_) return;
  writer_.Write(samples);
  if (writer_.Failed() && !failureTold_) {
    // Set before the hook runs, so a write made from inside the hook cannot call it again.
    failureTold_ = true;
    if (onFailure_) onFailure_();
  }
}

bool SpeakerRecording::Close(osp::runtime::Time end, std::string& error) {
  if (!open_) return true;
  Silence(osp::runtime::SamplesIn(end, osp::runtime::kSpeakerRate));
  // Cleared only after the padding, because Write drops samples once this is false.
  open_ = false;
  return writer_.Close(error);
}

}  // namespace mimlow::headless
