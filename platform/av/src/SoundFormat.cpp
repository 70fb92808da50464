/*
 * Decides from a stream's codec id and channel count whether its sound can be used, and words the
 * reason when it cannot. The codec is checked first, so an unknown one is reported whatever its
 * channels.
 */
#include "SoundFormat.h"

#include <cstdio>
#include <string_view>

namespace osp::av {

namespace {

bool IsWavFamily(const AVFormatContext& format) {
  const std::string_view name = format.iformat->name;
  return name == "wav" || name == "w64";
}

std::string Hex4(unsigned value) {
  char text[8];
  // The mask leaves at most four digits, so the text and its terminator take 7 of the 8 bytes: 3
  // becomes "0x0003".
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

// How the file names its sound's codec, when FFmpeg has no decoder for it.
std::string UnknownCodec(const AVFormatContext& format, const AVCodecParameters& sound) {
  const unsigned tag = sound.codec_tag;
  const int bits = sound.bits_per_coded_sample;
  if (IsWavFamily(format)) {
    const std::string wavTag = "WAV format tag " + Hex4(tag);
    // Integer and floating-point PCM of a sample size that does not exist.
    if (tag == 1) return "PCM samples of " + std::to_string(bits) + " bits (" + wavTag + ")";
    if (tag == 3) return "floating-point samples of " + std::to_string(bits) + " bits (" + wavTag + ")";
    return wavTag;
  }
  // Other containers' tags are not quoted. long_name may be null, which std::string cannot be
  // built from.
  return std::string(format.iformat->long_name ? format.iformat->long_name : format.iformat->name) +
         " sound of a codec FFmpeg does not know";
}

}  // namespace

std::optional<std::string> UnsupportedSound(const AVFormatContext& format, const AVCodecParameters& sound) {
  const std::string prefix = "unsupported sound format: ";
  if (sound.codec_id == AV_CODEC_ID_NONE) return prefix + UnknownCodec(format, sound);
  const int channels = sound.ch_layout.nb_channels;
  // 64 channels still pass; 65 are refused.
  if (channels > kMaxSoundChannels)
    return prefix + std::to_string(channels) + " channels (at most " + std::to_string(kMaxSoundChannels) + ")";
  return std::nullopt;
}

}  // namespace osp::av
