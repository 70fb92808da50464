/*
 * Maps JPEG options onto the shared still encoder, EncodeStill, which does the work and reports
 * errors; the overload taking a bare quality leaves the other options at their defaults.
 */
#include "av/JpegEncoder.h"

#include <algorithm>

#include "StillEncoder.h"

namespace osp::av {

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, const JpegOptions& options,
                                                    std::string& error) {
  // Quality is clamped to 1 to 31, so 0 becomes 1 and 90 becomes 31.
  return EncodeStill(image,
                     {.codec = AV_CODEC_ID_MJPEG,
                      .pixelFormat = options.fullChroma ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUVJ420P,
                      .quality = std::clamp(options.quality, 1, 31)},
                     error);
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality,
                                                    std::string& error) {
  return EncodeJpeg(image, JpegOptions{.quality = quality}, error);
}

}  // namespace osp::av
