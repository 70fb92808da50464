// Everything the headless speaker plays, as one 48000 Hz timeline from t = 0:
// silence wherever nothing played. Kept in a WAV file when one was asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "av/WavWriter.h"
#include "runtime/Clock.h"

namespace mimlow::headless {

class SpeakerRecording {
 public:
  bool Open(const std::filesystem::path& path, std::string& error);
  // Keeps every sample in memory as well, for tests.
  void KeepSamples() { keep_ = true; }
  const std::vector<std::int16_t>& Samples() const { return kept_; }
  // Hands every sample of the timeline, silence included, to `tap` as well.
  void SetTap(std::function<void(std::span<const std::int16_t>)> tap) { tap_ = std::move(tap); }
  // Samples that played from sample `at` on; earlier gaps become silence.
  void Play(std::int64_t at, std::span<const std::int16_t> samples);
  // Runs once, when the file can no longer be written; Close tells why.
  void OnFailure(std::function<void()> hook) { onFailure_ = std::move(hook); }
  bool Failed() const { return writer_.Failed(); }
  // Pads with silence up to `end` and finishes the file.
  bool Close(osp::runtime::Time end, std::string& error);

  std::int64_t Recorded() const { return recorded_; }

 private:
  void Silence(std::int64_t until);
  void Write(std::span<const std::int16_t> samples);
  osp::av::WavWriter writer_;
  bool open_ = false;
  bool keep_ = false;
  std::vector<std::int16_t> kept_;
  std::function<void(std::span<const std::int16_t>)> tap_;
  std::int64_t recorded_ = 0;
  std::function<void()> onFailure_;
  bool failureTold_ = false;
};

}  // namespace mimlow::headless
