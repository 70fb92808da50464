#include "av/JpegEncoder.h"

#include <algorithm>

#include "StillEncoder.h"

namespace osp::av {

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality,
                                                    std::string& error) {
  return EncodeStill(image,
                     {.codec = AV_CODEC_ID_MJPEG,
                      .pixelFormat = AV_PIX_FMT_YUVJ420P,
                      .quality = std::clamp(quality, 1, 31)},
                     error);
}

}  // namespace osp::av
