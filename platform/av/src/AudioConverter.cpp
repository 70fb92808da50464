/*
 * Converts decoded audio frames to mono in a fixed format and rate, appending the bytes to the
 * caller's buffer. Convert has Configure compare the frame's layout, format and rate with those
 * the resampler was built for; on a change Configure drains the old resampler through Flush and
 * builds a new one. Drain does the conversion for both Convert and Flush. Callers finish with
 * Flush, since the resampler can hold back samples between frames.
 */
#include "AudioConverter.h"

#include "FfmpegError.h"
#include "Limits.h"

namespace osp::av {

AudioConverter::AudioConverter(AVSampleFormat outFormat, int outRate)
    : outFormat_(outFormat),
      outRate_(outRate),
      bytesPerSample_(av_get_bytes_per_sample(outFormat)) {}

// inLayout_ is a plain C struct that may own a channel map, so it needs Reset to free it.
AudioConverter::~AudioConverter() { Reset(); }

void AudioConverter::Reset() {
  resampler_.reset();
  av_channel_layout_uninit(&inLayout_);
  inFormat_ = AV_SAMPLE_FMT_NONE;
  inRate_ = 0;
}

bool AudioConverter::Configure(const AVFrame& frame, std::vector<std::uint8_t>& out,
                               std::string& error) {
  // This copy may own heap storage, so each return path below either frees it or hands it to
  // inLayout_.
  AVChannelLayout layout{};
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
      av_channel_layout_check(&frame.ch_layout) == 0) {
    if (frame.ch_layout.nb_channels <= 0) {
      error = "audio frame without channels";
      return false;
    }
    // With only a channel count to go on, FFmpeg's usual layout for that count is assumed, such as
    // stereo for 2.
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
    error = "out of memory";
    return false;
  }
  auto format = static_cast<AVSampleFormat>(frame.format);
  if (resampler_ && format == inFormat_ && frame.sample_rate == inRate_ &&
      av_channel_layout_compare(&layout, &inLayout_) == 0) {
    av_channel_layout_uninit(&layout);
    return true;
  }
  if (frame.sample_rate <= 0) {
    av_channel_layout_uninit(&layout);
    error = "audio frame without a sample rate";
    return false;
  }
  if (frame.sample_rate < kMinAudioInputRate || frame.sample_rate > kMaxAudioInputRate) {
    av_channel_layout_uninit(&layout);
    error = "sample rate " + std::to_string(frame.sample_rate) + " Hz is out of range";
    return false;
  }
  // The input changed: what the old resampler still holds belongs before the new samples.
  if (resampler_ && !Flush(out, error)) {
    av_channel_layout_uninit(&layout);
    return false;
  }
  // Must follow the Flush above, because it frees the old resampler with whatever it still holds.
  Reset();
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  SwrContext* raw = nullptr;
  int ret = swr_alloc_set_opts2(&raw, &mono, outFormat_, outRate_, &layout, format,
                                frame.sample_rate, 0, nullptr);
  resampler_.reset(raw);
  if (ret >= 0 && weights_.size() == static_cast<std::size_t>(layout.nb_channels) && layout.nb_channels > 1)
    ret = swr_set_matrix(resampler_.get(), weights_.data(), layout.nb_channels);
  // The mixing matrix has to be set before swr_init, which fixes the conversion.
  if (ret >= 0) ret = swr_init(resampler_.get());
  if (ret < 0) {
    av_channel_layout_uninit(&layout);
    resampler_.reset();
    error = "cannot set up audio conversion (" + ErrorText(ret) + ")";
    return false;
  }
  inLayout_ = layout;  // takes over the copy's storage
  inFormat_ = format;
  inRate_ = frame.sample_rate;
  return true;
}

bool AudioConverter::Drain(const std::uint8_t* const* input, int inputSamples,
                           std::vector<std::uint8_t>& out, std::string& error) {
  // This is an upper bound, so out grows to fit it and is trimmed afterwards. With 2-byte samples,
  // a capacity of 1024 adds 2048 bytes; if 1000 samples are produced, 2000 bytes stay.
  int capacity = swr_get_out_samples(resampler_.get(), inputSamples);
  if (capacity < 0) {
    error = "audio conversion failed (" + ErrorText(capacity) + ")";
    return false;
  }
  if (capacity == 0) return true;
  std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(capacity) * bytesPerSample_);
  std::uint8_t* dst = out.data() + start;
  int produced = swr_convert(resampler_.get(), &dst, capacity,
                             const_cast<const std::uint8_t**>(input), inputSamples);
  if (produced < 0) {
    // Drops the space added above, leaving what earlier calls appended.
    out.resize(start);
    error = "audio conversion failed (" + ErrorText(produced) + ")";
    return false;
  }
  out.resize(start + static_cast<std::size_t>(produced) * bytesPerSample_);
  return true;
}

bool AudioConverter::Convert(const AVFrame& frame, std::vector<std::uint8_t>& out,
                             std::string& error) {
  // Empty frames are passed over before Configure, so they can neither rebuild the resampler nor
  // be rejected for their parameters.
  if (frame.nb_samples <= 0) return true;
  if (!Configure(frame, out, error)) return false;
  return Drain(frame.extended_data, frame.nb_samples, out, error);
}

bool AudioConverter::Flush(std::vector<std::uint8_t>& out, std::string& error) {
  if (!resampler_) return true;
  return Drain(nullptr, 0, out, error);
}

}  // namespace osp::av
