#pragma once
// Turns decoded audio frames of any layout, format and rate into mono
// samples of one format and rate (libswresample). Rebuilds itself when the
// input changes part-way, as some streams do. Private to the media layer.

#include <cstdint>
#include <string>
#include <vector>

#include "FfmpegHandles.h"

namespace osp::av {

class AudioConverter {
 public:
  AudioConverter(AVSampleFormat outFormat, int outRate);
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  // Appends frame's samples, converted, to out as raw bytes.
  bool Convert(const AVFrame& frame, std::vector<std::uint8_t>& out, std::string& error);
  // Appends the samples still held inside the resampler.
  bool Flush(std::vector<std::uint8_t>& out, std::string& error);
  // Forgets all state, as if newly made (the weights stay).
  void Reset();
  // Mixes the input's channels into mono with these weights, one a channel,
  // in place of libswresample's own mix; ignored for inputs with another
  // number of channels.
  void SetChannelWeights(std::vector<double> weights) { weights_ = std::move(weights); }

  int bytesPerSample() const { return bytesPerSample_; }

 private:
  bool Configure(const AVFrame& frame, std::vector<std::uint8_t>& out, std::string& error);
  bool Drain(const std::uint8_t* const* input, int inputSamples, std::vector<std::uint8_t>& out,
             std::string& error);

  AVSampleFormat outFormat_;
  int outRate_;
  int bytesPerSample_;
  SwrPtr resampler_;
  AVChannelLayout inLayout_{};
  AVSampleFormat inFormat_ = AV_SAMPLE_FMT_NONE;
  int inRate_ = 0;
  std::vector<double> weights_;
};

}  // namespace osp::av
