#pragma once
// Whether the media layer can turn a file's sound into samples, and if not,
// its format in the terms of the file, for the message. Private to the
// media layer.

#include <optional>
#include <string>

#include "FfmpegHandles.h"

namespace osp::av {

// The resampler mixes at most this many channels.
inline constexpr int kMaxSoundChannels = 64;

// Null unless the sound is of a codec FFmpeg does not know, or of more
// channels than can be mixed; then what it is, as "unsupported sound
// format: floating-point samples of 16 bits (WAV format tag 0x0003)".
std::optional<std::string> UnsupportedSound(const AVFormatContext& format, const AVCodecParameters& sound);

}  // namespace osp::av
