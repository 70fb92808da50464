#pragma once
// Pictures turned into RGBA and resized by plain formulas rather than by
// swscale. The web edition takes these: its whole program comes over the
// network before the first frame, and swscale, with its code for every pixel
// format, is a ninth of it. The other builds keep swscale; these stay within
// three levels of it, under one on average. Private to the media layer.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>

#include "av/Image.h"

#ifndef OSP_AV_OWN_PIXELS
#define OSP_AV_OWN_PIXELS 0
#endif

namespace osp::av {

inline constexpr bool kOwnPixels = OSP_AV_OWN_PIXELS != 0;

// Decoders copy colour fields from the bitstream as they are, so a frame may
// hold a value no enumerator names; reading it as the enum would be undefined.
template <typename Enum>
int RawValue(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(int));
  int value = 0;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

// True for the 8-bit planar YUV and grey formats that YuvToRgba reads.
bool YuvFormatConvertible(AVPixelFormat format);

// The frame in out (sized to it) as opaque RGBA, with the range and matrix
// the frame reports (limited-range BT.601 when it reports none); subsampled
// chroma is taken from its nearest sample, as swscale's unscaled path does.
// False, out untouched, for a format YuvFormatConvertible refuses.
bool YuvToRgba(const AVFrame& frame, Image& out);

// src stretched to width x height with a tent filter: linear between the two
// nearest pixels when enlarging, spread over the pixels each covers when
// shrinking. Channels, alpha too, are filtered apart. The sizes are the
// caller's to check.
Image ResizeTent(const Image& src, int width, int height);

}  // namespace osp::av
