#pragma once
// Conversions between decoded AVFrames and our RGBA Image, through a cached
// libswscale context (or, in the web edition, PixelFormulas.h into RGBA).
// Private to the media layer.

#include <string>

#include "FfmpegHandles.h"
#include "av/Image.h"
#include "av/Picture.h"

namespace osp::av {

// Converts any decoded picture to RGBA at its own size.
bool FrameToImage(const AVFrame& frame, SwsPtr& scaler, Image& out, std::string& error);

// Whether FrameToImage takes this picture; the reason when it does not.
bool CanConvert(const AVFrame& frame, std::string& error);

// The picture in `frame`, whose reference it takes over, converted to RGBA
// only when its pixels are asked for.
Picture DeferredPicture(AVFrame& frame);

// Fills frame (whose format, width and height are already set and whose
// buffers are allocated and writable) from an RGBA image of the same size.
// With `everyPixelsColour`, subsampled colour is taken from every pixel's
// colour, through SIMD code, rather than from pairs of pixels averaged
// first, through plain C: a third less time for a frame, and pixels a
// little different.
bool ImageToFrame(const Image& image, SwsPtr& scaler, AVFrame& frame, std::string& error,
                  bool everyPixelsColour = false);

}  // namespace osp::av
