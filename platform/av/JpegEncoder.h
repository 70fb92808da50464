#pragma once
// Encoding RGBA pictures as baseline JPEG (full range; alpha is dropped),
// for pictures where PNG would be needlessly large.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "av/Image.h"

namespace osp::av {

struct JpegOptions {
  int quality = 2;          // 1 (best) to 31 (smallest), as FFmpeg's qscale
  bool fullChroma = false;  // 4:4:4 keeps flat colours beside white pure; 4:2:0 is smaller
};

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, const JpegOptions& options,
                                                    std::string& error);
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality,
                                                    std::string& error);

}  // namespace osp::av
