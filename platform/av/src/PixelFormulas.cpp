/*
 * Converts 8-bit planar YUV or grey frames to opaque RGBA, and resizes RGBA images with a tent
 * filter, both in integer arithmetic. The conversion derives its factors from the frame's matrix
 * and range, then applies them pixel by pixel. The resize works out the weights for each side
 * once, then runs a horizontal and a vertical pass over them.
 */
#include "PixelFormulas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace osp::av {
namespace {

// The luma weights of red and blue in each matrix a frame may report.
struct LumaWeights {
  // Green's weight is what these two leave of 1.
  double red, blue;
};

LumaWeights WeightsOf(int space) {
  switch (space) {
    case AVCOL_SPC_BT709: return {0.2126, 0.0722};
    case AVCOL_SPC_FCC: return {0.30, 0.11};
    case AVCOL_SPC_SMPTE240M: return {0.212, 0.087};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return {0.2627, 0.0593};
    default: return {0.299, 0.114};  // BT.601, and what a frame leaves unsaid
  }
}

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

// Accepts only layouts YuvToRgba can index directly: one byte per sample, each component in its
// own plane. Alpha formats are refused because the conversion writes 255 for every pixel's alpha.
bool YuvFormatConvertible(AVPixelFormat format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE |
                               AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_ALPHA)))
    return false;
  if (desc->nb_components != 1 && desc->nb_components != 3) return false;
  if (desc->nb_components == 3 && !(desc->flags & AV_PIX_FMT_FLAG_PLANAR)) return false;
  for (int c = 0; c < desc->nb_components; ++c) {
    const AVComponentDescriptor& comp = desc->comp[c];
    // Turns away 10-bit formats by their depth, and NV12, whose interleaved U and V share a plane
    // and lie two bytes apart.
    if (comp.plane != c || comp.depth != 8 || comp.step != 1 || comp.shift != 0 || comp.offset != 0)
      return false;
  }
  return true;
}

bool YuvToRgba(const AVFrame& frame, Image& out) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // A refused format leaves out untouched.
  if (!YuvFormatConvertible(format)) return false;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  const bool grey = desc->nb_components == 1;
  // The YUVJ formats are full range whatever the frame says.
  const bool full = RawValue(frame.color_range) == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                    format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
                    format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
  const LumaWeights k = WeightsOf(RawValue(frame.colorspace));
  const double green = 1 - k.red - k.blue;
  // In 16.16 fixed point, from the code values to 0..255.
  const double lumaScale = full ? 1.0 : 255.0 / 219.0;
  // Limited-range chroma spans 16 to 240, 224 steps, where luma spans 16 to 235, 219 steps.
  const double chromaScale = full ? 1.0 : 255.0 / 224.0;
  const int lumaOffset = full ? 0 : 16;
  const auto fixed = [](double v) { return static_cast<int>(std::lround(v * 65536)); };
  const int y = fixed(lumaScale);
  // These factors undo the matrix: at full range BT.601 gives 2 * (1 - 0.299) = 1.402 for red from
  // V, stored as 91881.
  const int rFromV = fixed(2 * (1 - k.red) * chromaScale);
  const int bFromU = fixed(2 * (1 - k.blue) * chromaScale);
  const int gFromU = fixed(2 * k.blue * (1 - k.blue) / green * chromaScale);
  const int gFromV = fixed(2 * k.red * (1 - k.red) / green * chromaScale);

  out.width = frame.width;
  out.height = frame.height;
  out.rgba.resize(out.Stride() * static_cast<std::size_t>(out.height));
  for (int row = 0; row < frame.height; ++row) {
    const std::uint8_t* luma = frame.data[0] + static_cast<std::ptrdiff_t>(row) * frame.linesize[0];
    const std::uint8_t* u = nullptr;
    const std::uint8_t* v = nullptr;
    if (!grey) {
      // Subsampled chroma is repeated, not interpolated: with log2_chroma_h of 1, rows 4 and 5
      // both read chroma row 2.
      const int chromaRow = row >> desc->log2_chroma_h;
      u = frame.data[1] + static_cast<std::ptrdiff_t>(chromaRow) * frame.linesize[1];
      v = frame.data[2] + static_cast<std::ptrdiff_t>(chromaRow) * frame.linesize[2];
    }
    std::uint8_t* pixel = out.Pixel(0, row);
    for (int x = 0; x < frame.width; ++x, pixel += 4) {
      // The 32768 is one half in 16.16, so the later shift rounds to nearest. In limited range,
      // luma 16 gives 0 and luma 235 gives 219 * 76309 + 32768, which shifts down to 255.
      const int light = (luma[x] - lumaOffset) * y + 32768;
      int cb = 0, cr = 0;
      if (!grey) {
        cb = u[x >> desc->log2_chroma_w] - 128;
        cr = v[x >> desc->log2_chroma_w] - 128;
      }
      // Valid code values can still land outside a byte: full-range BT.601 luma 255 with cr 127
      // comes to 433, hence the clamp.
      pixel[0] = Clamp((light + rFromV * cr) >> 16);
      pixel[1] = Clamp((light - gFromU * cb - gFromV * cr) >> 16);
      pixel[2] = Clamp((light + bFromU * cb) >> 16);
      pixel[3] = 255;
    }
  }
  return true;
}

namespace {

// Weights in 1/16384ths.
constexpr int kWeightBits = 14;
// What the first pass keeps of a pixel's fraction, so that the second
// pass's sums fit in 32 bits.
constexpr int kKeptBits = 7;

// For each output position along one side, the source positions it takes
// and their weights, which add up to one.
struct Taps {
  std::vector<int> first;  // the first source position of each output position
  // How many consecutive source positions follow from first.
  std::vector<int> count;
  std::vector<int> weights;  // count[i] weights per output position, in order
};

// Needs from to be at least 1, or the clamps below have no valid range. Halving 4 pixels to 2
// gives the first output a centre of 0.5 and a radius of 2, so it takes positions -1 to 2 with
// weights 0.25, 0.75, 0.75 and 0.25. Position -1 folds onto 0, leaving 8192, 6144 and 2048.
Taps TentTaps(int from, int to) {
  Taps taps;
  const double scale = static_cast<double>(from) / to;
  // Shrinking widens the tent so that no source pixel is skipped; enlarging keeps it at 1, which
  // is linear interpolation between neighbours.
  const double radius = std::max(1.0, scale);
  for (int i = 0; i < to; ++i) {
    // Pixel centres lie at half positions, so both sides are aligned by their middles, not by
    // their first pixels.
    const double centre = (i + 0.5) * scale - 0.5;
    // The small margin drops positions exactly one radius away, whose weight is zero. At equal
    // sizes each output then has a single tap of 16384 and the image comes through unchanged.
    const int first = static_cast<int>(std::ceil(centre - radius + 1e-9));
    const int last = static_cast<int>(std::floor(centre + radius - 1e-9));
    // Positions past an edge take the edge's pixel.
    const int lo = std::clamp(first, 0, from - 1);
    const int hi = std::clamp(last, 0, from - 1);
    std::vector<double> folded(hi - lo + 1, 0.0);
    double sum = 0;
    for (int j = first; j <= last; ++j) {
      const double w = std::max(0.0, 1 - std::abs(j - centre) / radius);
      folded[std::clamp(j, 0, from - 1) - lo] += w;
      sum += w;
    }
    // Whole numbers that add up to one exactly: the rounding's rest goes to
    // the largest weight.
    std::vector<int> whole;
    int given = 0;
    // Shrinking 3 pixels to 1 gives three equal shares of 5461, or 16383 together; the missing 1
    // is added below, so a flat colour keeps its exact value.
    for (double f : folded) given += whole.emplace_back(static_cast<int>(std::lround(f / sum * (1 << kWeightBits))));
    *std::max_element(whole.begin(), whole.end()) += (1 << kWeightBits) - given;
    taps.first.push_back(lo);
    taps.count.push_back(static_cast<int>(whole.size()));
    taps.weights.insert(taps.weights.end(), whole.begin(), whole.end());
  }
  return taps;
}

}  // namespace

// Both sides of the source and of the result must be positive. All four channels, alpha included,
// are filtered alike.
Image ResizeTent(const Image& src, int width, int height) {
  const Taps across = TentTaps(src.width, width);
  const Taps down = TentTaps(src.height, height);
  // Rows first, with kKeptBits of fraction, then columns.
  std::vector<std::int32_t> rows(static_cast<std::size_t>(src.height) * width * 4);
  for (int y = 0; y < src.height; ++y) {
    const std::uint8_t* in = src.Pixel(0, y);
    std::int32_t* outRow = rows.data() + static_cast<std::size_t>(y) * width * 4;
    // The weights lie end to end without an index, so this pointer must pass over every tap in
    // order and start again for each row.
    const int* weight = across.weights.data();
    for (int x = 0; x < width; ++x) {
      std::int32_t sum[4] = {0, 0, 0, 0};
      const std::uint8_t* p = in + static_cast<std::size_t>(across.first[x]) * 4;
      for (int t = 0; t < across.count[x]; ++t, ++weight, p += 4)
        for (int c = 0; c < 4; ++c) sum[c] += *weight * p[c];
      // Drops 7 of the 14 weight bits with rounding: a full 255 becomes 255 * 128 = 32640.
      for (int c = 0; c < 4; ++c)
        outRow[x * 4 + c] = (sum[c] + (1 << (kWeightBits - kKeptBits - 1))) >> (kWeightBits - kKeptBits);
    }
  }
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(out.Stride() * static_cast<std::size_t>(height));
  const std::size_t rowValues = static_cast<std::size_t>(width) * 4;
  std::vector<std::int32_t> sum(rowValues);
  // Set once, outside the loop, since each output row has its own weights and uses them up in
  // turn.
  const int* weight = down.weights.data();
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0);
    for (int t = 0; t < down.count[y]; ++t, ++weight) {
      const std::int32_t* in = rows.data() + static_cast<std::size_t>(down.first[y] + t) * rowValues;
      // At most 32640 * 16384, about 535 million, which a 32-bit sum holds; with all 14 bits kept
      // from the first pass it would overflow.
      for (std::size_t i = 0; i < rowValues; ++i) sum[i] += *weight * in[i];
    }
    std::uint8_t* outRow = out.Pixel(0, y);
    // Removes the second pass's 14 weight bits and the 7 fraction bits left by the first.
    constexpr int shift = kWeightBits + kKeptBits;
    for (std::size_t i = 0; i < rowValues; ++i) outRow[i] = Clamp((sum[i] + (1 << (shift - 1))) >> shift);
  }
  return out;
}

}  // namespace osp::av
