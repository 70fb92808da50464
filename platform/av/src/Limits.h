#pragma once
// Size limits shared by the decoders, so a hostile header cannot make us
// allocate gigabytes. Private to the media layer.

#include <cstdint>

namespace osp::av {

inline constexpr int kMaxPictureSide = 16384;
// 64 megapixels: 256 MiB as RGBA, far beyond anything the app shows.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{8192} * 8192;

// Input sample rates we resample from. A header may claim any rate, and
// building a resampler for a billion samples a second takes minutes.
inline constexpr int kMinAudioInputRate = 1000;
inline constexpr int kMaxAudioInputRate = 768000;

inline bool PictureSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         std::int64_t{width} * height <= kMaxPicturePixels;
}

}  // namespace osp::av
