#pragma once
// Encodes one RGBA picture with an FFmpeg image encoder whose single packet
// is a complete file (PNG, JPEG). Private to the media layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FfmpegHandles.h"
#include "av/Image.h"

namespace osp::av {

struct StillSettings {
  AVCodecID codec = AV_CODEC_ID_PNG;
  AVPixelFormat pixelFormat = AV_PIX_FMT_RGBA;
  int quality = 0;  // qscale for lossy codecs (1 best .. 31 worst); 0 leaves the default
  int compressionLevel = FF_COMPRESSION_DEFAULT;
  const char* prediction = nullptr;  // the encoder's "pred" option; null leaves its default
};

std::optional<std::vector<std::uint8_t>> EncodeStill(const Image& image,
                                                     const StillSettings& settings,
                                                     std::string& error);

}  // namespace osp::av
