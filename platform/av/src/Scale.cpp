/*
 * Resizes an RGBA picture and reports failure only by returning an empty Image; builds with
 * kOwnPixels go through ResizeTent, the others through a swscale context made for the one call.
 */
#include "av/Scale.h"

#include "FfmpegError.h"
#include "FfmpegHandles.h"
#include "Limits.h"
#include "PixelFormulas.h"

namespace osp::av {

Image Resize(const Image& src, int width, int height) {
  if (!src.IsValid() || !PictureSizeAllowed(width, height)) return {};
  // An unchanged size gives back a copy, with no filter run over the pixels.
  if (src.width == width && src.height == height) return src;
  if constexpr (kOwnPixels) return ResizeTent(src, width, height);
  SilenceFfmpegLog();
  SwsPtr scaler(sws_getContext(src.width, src.height, AV_PIX_FMT_RGBA, width, height,
                               AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT,
                               nullptr, nullptr, nullptr));
  if (!scaler) return {};
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(out.Stride() * static_cast<std::size_t>(height));
  const std::uint8_t* srcData[4] = {src.rgba.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {static_cast<int>(src.Stride()), 0, 0, 0};
  std::uint8_t* dstData[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(out.Stride()), 0, 0, 0};
  // swscale returns the number of rows it wrote; a short count would leave the rest zeroed.
  if (sws_scale(scaler.get(), srcData, srcStride, 0, src.height, dstData, dstStride) != height)
    return {};
  return out;
}

}  // namespace osp::av
