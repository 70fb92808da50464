/*
 * Checks Resize by properties that hold for any reasonable filter instead of exact pixels: flat
 * colour stays flat, and the picture is not mirrored or mixed up. A resize to the same size gives
 * an equal picture, and bad arguments give an empty one.
 */
#include <gtest/gtest.h>

#include "TestImages.h"
#include "av/Scale.h"

namespace osp::av {
namespace {

TEST(Resize, KeepsAUniformColour) {
  Image src = Image::Filled(40, 30, 200, 100, 50, 128);
  for (auto [w, h] : {std::pair{80, 60}, {13, 7}, {400, 240}, {1, 1}}) {
    Image out = Resize(src, w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    ASSERT_TRUE(out.IsValid());
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
      // One step either way leaves room for rounding in the scaler.
      EXPECT_NEAR(out.rgba[i], 200, 1);
      EXPECT_NEAR(out.rgba[i + 1], 100, 1);
      EXPECT_NEAR(out.rgba[i + 2], 50, 1);
      EXPECT_NEAR(out.rgba[i + 3], 128, 1);
    }
  }
}

TEST(Resize, KeepsLeftAndRightApart) {
  // Left half black, right half white: after scaling, the sides stay apart
  // and the order of rows and columns is kept.
  Image src = Image::Filled(64, 32, 0, 0, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 32; x < 64; ++x) std::fill_n(src.Pixel(x, y), 3, 255);
  // Each output pixel stands for 4 x 4 source pixels. Column 1 comes from around source columns 4
  // to 7 and column 14 from around 56 to 59, both far from the edge at 32, where a filter blends
  // the halves.
  Image out = Resize(src, 16, 8);
  ASSERT_TRUE(out.IsValid());
  EXPECT_LT(out.Pixel(1, 4)[0], 10);
  EXPECT_GT(out.Pixel(14, 4)[0], 245);
}

TEST(Resize, SameSizeIsACopy) {
  Image src = test::Pattern(17, 9);
  EXPECT_EQ(Resize(src, 17, 9), src);
}

TEST(Resize, RejectsBadArguments) {
  Image src = Image::Filled(4, 4, 1, 2, 3);
  EXPECT_TRUE(Resize(src, 0, 4).IsEmpty());
  EXPECT_TRUE(Resize(src, 4, -2).IsEmpty());
  EXPECT_TRUE(Resize(src, 100000, 4).IsEmpty());
  EXPECT_TRUE(Resize(Image{}, 4, 4).IsEmpty());
  Image broken = src;
  broken.rgba.resize(3);
  EXPECT_TRUE(Resize(broken, 8, 8).IsEmpty());
}

}  // namespace
}  // namespace osp::av
