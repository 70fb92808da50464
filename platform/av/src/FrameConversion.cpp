#include "FrameConversion.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "Limits.h"
#include "PixelFormulas.h"

namespace osp::av {
namespace {

// Accurate rounding and bit-exact arithmetic: the same input gives the same
// pixels on every machine, which keeps encoded output reproducible.
constexpr int kScaleFlags = SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT;
// Decoded pictures into RGBA, every frame of every clip: the SIMD paths, a
// fraction of the time; the same input still gives the same pixels on the
// same machine.
constexpr int kDecodedScaleFlags = SWS_BILINEAR;

bool IsYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  return desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
}

}  // namespace

bool CanConvert(const AVFrame& frame, std::string& error) {
  if (!PictureSizeAllowed(frame.width, frame.height)) {
    error = "picture size " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
            " is out of range";
    return false;
  }
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const bool convertible = kOwnPixels ? YuvFormatConvertible(format) : sws_isSupportedInput(format) > 0;
  if (format != AV_PIX_FMT_RGBA && !convertible) {
    const char* name = av_get_pix_fmt_name(format);
    error = std::string("cannot convert pixels from ") + (name ? name : "an unknown format");
    return false;
  }
  return true;
}

Picture DeferredPicture(AVFrame& frame) {
  const int width = frame.width, height = frame.height;
  std::shared_ptr<AVFrame> held(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  if (!held) {
    av_frame_unref(&frame);
    return Picture(Image::Filled(width, height, 0, 0, 0));
  }
  av_frame_move_ref(held.get(), &frame);
  // A format without alpha converts to opaque pixels, as does a failure.
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(held->format));
  const bool opaque = desc && !(desc->flags & AV_PIX_FMT_FLAG_ALPHA);
  return Picture(
      width, height,
      [held, width, height] {
        thread_local SwsPtr scaler;
        Image out;
        std::string error;
        if (!FrameToImage(*held, scaler, out, error)) out = Image::Filled(width, height, 0, 0, 0);
        return out;
      },
      opaque);
}

bool FrameToImage(const AVFrame& frame, SwsPtr& scaler, Image& out, std::string& error) {
  if (!CanConvert(frame, error)) return false;
  auto format = static_cast<AVPixelFormat>(frame.format);
  out.width = frame.width;
  out.height = frame.height;
  // Row by row onto the end, so that the picture's memory is written once.
  const auto takeRows = [&out](const std::uint8_t* first, int linesize) {
    out.rgba.clear();
    out.rgba.reserve(out.Stride() * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
      const std::uint8_t* row = first + static_cast<std::ptrdiff_t>(y) * linesize;
      out.rgba.insert(out.rgba.end(), row, row + out.Stride());
    }
  };
  if (format == AV_PIX_FMT_RGBA) {
    takeRows(frame.data[0], frame.linesize[0]);
    return true;
  }
  if constexpr (kOwnPixels) {
    YuvToRgba(frame, out);
    return true;
  }
  scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height, format,
                                    frame.width, frame.height, AV_PIX_FMT_RGBA, kDecodedScaleFlags,
                                    nullptr, nullptr, nullptr));
  if (!scaler) {
    const char* name = av_get_pix_fmt_name(format);
    error = std::string("cannot convert pixels from ") + (name ? name : "an unknown format");
    return false;
  }
  if (IsYuv(format)) {
    // Honour the range and matrix the decoder reports; swscale would assume
    // limited-range BT.601 otherwise.
    int* inverseTable = nullptr;
    int srcRange = 0;
    int* table = nullptr;
    int dstRange = 0;
    int brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler.get(), &inverseTable, &srcRange, &table, &dstRange,
                                 &brightness, &contrast, &saturation) >= 0) {
      if (RawValue(frame.color_range) == AVCOL_RANGE_JPEG) srcRange = 1;
      const int space = RawValue(frame.colorspace);
      const bool known = space >= 0 && space < AVCOL_SPC_NB && space != AVCOL_SPC_UNSPECIFIED;
      const int* coefficients = sws_getCoefficients(known ? space : SWS_CS_DEFAULT);
      sws_setColorspaceDetails(scaler.get(), coefficients, srcRange, table, dstRange, brightness,
                               contrast, saturation);
    }
  }
  // The SIMD paths write whole vectors, past the end of a row: first into a
  // padded frame of FFmpeg's own, kept for the next picture of the same
  // size, then row by row into the picture.
  thread_local FramePtr padded;
  if (!padded || padded->width != frame.width || padded->height != frame.height) {
    padded = MakeFrame();
    if (!padded) {
      error = "out of memory";
      return false;
    }
    padded->format = AV_PIX_FMT_RGBA;
    padded->width = frame.width;
    padded->height = frame.height;
    if (av_frame_get_buffer(padded.get(), 0) < 0) {
      padded.reset();
      error = "out of memory";
      return false;
    }
  }
  int rows = sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, padded->data,
                       padded->linesize);
  if (rows != frame.height) {
    error = "pixel conversion failed";
    return false;
  }
  takeRows(padded->data[0], padded->linesize[0]);
  return true;
}

bool ImageToFrame(const Image& image, SwsPtr& scaler, AVFrame& frame, std::string& error,
                  bool everyPixelsColour) {
  if (!image.IsValid() || image.width != frame.width || image.height != frame.height) {
    error = "picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            ", expected " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    return false;
  }
  auto format = static_cast<AVPixelFormat>(frame.format);
  scaler.reset(sws_getCachedContext(scaler.release(), image.width, image.height, AV_PIX_FMT_RGBA,
                                    frame.width, frame.height, format,
                                    kScaleFlags | (everyPixelsColour ? SWS_FULL_CHR_H_INP : 0), nullptr,
                                    nullptr, nullptr));
  if (!scaler) {
    error = "cannot convert pixels to the encoder's format";
    return false;
  }
  const std::uint8_t* src[4] = {image.rgba.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {static_cast<int>(image.Stride()), 0, 0, 0};
  int rows = sws_scale(scaler.get(), src, srcStride, 0, image.height, frame.data, frame.linesize);
  if (rows != frame.height) {
    error = "pixel conversion failed";
    return false;
  }
  return true;
}

}  // namespace osp::av
