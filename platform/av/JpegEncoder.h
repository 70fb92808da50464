#pragma once
// Encoding RGBA pictures as baseline JPEG (full-range 4:2:0; alpha is
// dropped), for photos and thumbnails where PNG would be needlessly large.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "av/Image.h"

namespace osp::av {

// quality: 1 (best) to 31 (smallest), as FFmpeg's qscale.
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality,
                                                    std::string& error);

}  // namespace osp::av
