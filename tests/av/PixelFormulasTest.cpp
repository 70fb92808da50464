// The formulas the web edition converts and resizes its pictures with,
// against swscale, which the other builds use: the same pictures within
// three levels, under one on average.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "FfmpegHandles.h"
#include "FrameConversion.h"
#include "PixelFormulas.h"
#include "TestImages.h"
#include "av/Scale.h"

namespace osp::av {
namespace {

static_assert(!kOwnPixels, "these tests compare the formulas with swscale, which this build uses");

// A frame whose planes vary smoothly and sharply both, so that a wrong
// matrix, range, chroma position or row shows.
FramePtr YuvFrame(AVPixelFormat format, int width, int height, AVColorRange range, AVColorSpace space) {
  FramePtr frame = MakeFrame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->color_range = range;
  frame->colorspace = space;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  // Counts components as planes, which holds for the planar formats used here, one component to a
  // plane; grey has a single one and gets no chroma.
  for (int plane = 0; plane < desc->nb_components; ++plane) {
    // Subsampled chroma rounds up, so an odd width still has a sample for its last column; 64 wide
    // in 4:2:0 gives 32.
    const int w = plane ? AV_CEIL_RSHIFT(width, desc->log2_chroma_w) : width;
    const int h = plane ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Chroma swings between 28 and 228 around the neutral 128, shifted by plane so that
        // swapped planes show. Luma climbs from 16 towards 235: at width 64 the last column is 16
        // + 63 * 219 / 64 = 231.
        const int smooth = plane ? 128 + static_cast<int>(100 * std::sin((x + 2 * y + 30 * plane) / 9.0))
                                 : 16 + (x * 219) / w;
        // Inverting some 8 x 8 blocks adds the sharp edges, at x = 0 turning 16 into 239. Rows are
        // linesize apart, which may be more than w because buffers are padded.
        frame->data[plane][y * frame->linesize[plane] + x] =
            static_cast<std::uint8_t>((x / 8 + y / 8) % 5 == 0 ? 255 - smooth : smooth);
      }
  }
  return frame;
}

struct YuvCase {
  const char* name;
  AVPixelFormat format;
  AVColorRange range;
  AVColorSpace space;
};

class YuvToRgbaTest : public testing::TestWithParam<YuvCase> {};

// Converts one frame twice, through FrameToImage for the reference and through YuvToRgba for the
// formulas. The maximum catches a single stray pixel, the mean a slight shift over the whole
// picture.
TEST_P(YuvToRgbaTest, GivesWhatSwscaleGives) {
  const YuvCase& c = GetParam();
  FramePtr frame = YuvFrame(c.format, 64, 48, c.range, c.space);
  SwsPtr scaler;
  Image want, have;
  std::string error;
  ASSERT_TRUE(FrameToImage(*frame, scaler, want, error)) << error;
  ASSERT_TRUE(YuvFormatConvertible(c.format));
  ASSERT_TRUE(YuvToRgba(*frame, have));
  ASSERT_EQ(have.width, 64);
  ASSERT_EQ(have.height, 48);
  ASSERT_TRUE(have.IsValid());
  EXPECT_LE(test::MaxColourDifference(have, want), 3);
  EXPECT_LT(test::MeanColourDifference(have, want), 1.0);
  for (std::size_t i = 3; i < have.rgba.size(); i += 4) ASSERT_EQ(have.rgba[i], 255);
}

// Varies subsampling, range and matrix; the cases with unspecified values check that both
// converters fall back to the same defaults.
INSTANTIATE_TEST_SUITE_P(
    Formats, YuvToRgbaTest,
    testing::Values(YuvCase{"Clip", AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_UNSPECIFIED},
                    YuvCase{"StillPicture", AV_PIX_FMT_YUVJ444P, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG},
                    YuvCase{"Jpeg422", AV_PIX_FMT_YUVJ422P, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG},
                    YuvCase{"Limited709", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709},
                    YuvCase{"Full709", AV_PIX_FMT_YUV444P, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709},
                    YuvCase{"Limited2020", AV_PIX_FMT_YUV422P, AVCOL_RANGE_MPEG, AVCOL_SPC_BT2020_NCL},
                    YuvCase{"Grey", AV_PIX_FMT_GRAY8, AVCOL_RANGE_JPEG, AVCOL_SPC_UNSPECIFIED}),
    [](const testing::TestParamInfo<YuvCase>& info) { return std::string(info.param.name); });

TEST(YuvToRgba, RefusesWhatItDoesNotRead) {
  for (AVPixelFormat format : {AV_PIX_FMT_RGB24, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUVA420P,
                               AV_PIX_FMT_PAL8, AV_PIX_FMT_YUYV422, AV_PIX_FMT_NONE}) {
    EXPECT_FALSE(YuvFormatConvertible(format)) << av_get_pix_fmt_name(format);
  }
  FramePtr frame = MakeFrame();
  frame->format = AV_PIX_FMT_NV12;
  frame->width = 4;
  frame->height = 4;
  ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  // Starts with a size and colour unlike the frame's, so that a partial write before the refusal
  // would show: on failure the output must stay as it was.
  Image out = Image::Filled(2, 2, 1, 2, 3);
  const Image before = out;
  EXPECT_FALSE(YuvToRgba(*frame, out));
  EXPECT_EQ(out, before);
}

struct ResizeCase {
  int fromWidth, fromHeight, toWidth, toHeight;
};

class ResizeTentTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTentTest, GivesWhatSwscaleGives) {
  const ResizeCase& c = GetParam();
  // Smooth enough that the filters' small differences of shape stay small.
  Image src = Image::Filled(c.fromWidth, c.fromHeight, 0, 0, 0);
  for (int y = 0; y < c.fromHeight; ++y)
    for (int x = 0; x < c.fromWidth; ++x) {
      // Red varies along x, green along y and blue along the diagonal, so mixed-up axes or
      // channels show. Alpha falls from 255 to 255 - 319 * 200 / 320 = 56 at width 320, which has
      // it filtered too.
      std::uint8_t* p = src.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / c.fromWidth);
      p[1] = static_cast<std::uint8_t>(y * 255 / c.fromHeight);
      p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y) / 7.0));
      p[3] = static_cast<std::uint8_t>(255 - x * 200 / c.fromWidth);
    }
  const Image want = Resize(src, c.toWidth, c.toHeight);
  const Image have = ResizeTent(src, c.toWidth, c.toHeight);
  ASSERT_EQ(have.width, c.toWidth);
  ASSERT_EQ(have.height, c.toHeight);
  ASSERT_TRUE(have.IsValid());
  EXPECT_LE(test::MaxColourDifference(have, want), 3);
  EXPECT_LT(test::MeanColourDifference(have, want), 1.0);
  // MaxColourDifference leaves alpha out, so it is measured here against the same limit of three
  // levels.
  int alpha = 0;
  for (std::size_t i = 3; i < have.rgba.size(); i += 4) alpha = std::max(alpha, std::abs(have.rgba[i] - want.rgba[i]));
  EXPECT_LE(alpha, 3);
}

// Covers enlarging, shrinking by whole factors, and 64 x 64 to 25 x 100, which shrinks one axis by
// a fraction while stretching the other.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTentTest,
                         testing::Values(ResizeCase{320, 240, 400, 240},  // a clip over the screen
                                         ResizeCase{40, 30, 80, 60}, ResizeCase{400, 240, 100, 60},
                                         ResizeCase{64, 64, 25, 100}, ResizeCase{96, 96, 32, 32}));

TEST(ResizeTent, KeepsAUniformColourAndTheSidesApart) {
  // Neither 40 / 13 nor 30 / 7 is whole, so the filter weights differ from pixel to pixel; if they
  // did not add up to one, the flat colour would drift.
  const Image uniform = ResizeTent(Image::Filled(40, 30, 200, 100, 50, 128), 13, 7);
  for (std::size_t i = 0; i < uniform.rgba.size(); i += 4) {
    ASSERT_EQ(uniform.rgba[i], 200);
    ASSERT_EQ(uniform.rgba[i + 1], 100);
    ASSERT_EQ(uniform.rgba[i + 2], 50);
    ASSERT_EQ(uniform.rgba[i + 3], 128);
  }
  Image halves = Image::Filled(64, 32, 0, 0, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 32; x < 64; ++x) std::fill_n(halves.Pixel(x, y), 3, 255);
  // Four source columns go into one, which puts the edge at source column 32 between output
  // columns 7 and 8. Columns 1 and 14 stand for source columns 4 to 7 and 56 to 59, far enough
  // away to stay nearly pure.
  const Image out = ResizeTent(halves, 16, 8);
  EXPECT_LT(out.Pixel(1, 4)[0], 10);
  EXPECT_GT(out.Pixel(14, 4)[0], 245);
}

}  // namespace
}  // namespace osp::av
