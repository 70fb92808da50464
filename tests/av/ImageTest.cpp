/*
 * Checks the pixel buffer of Image and the opacity test of Picture. Images come from Filled, are
 * altered through Pixel or rgba, and are then judged by IsValid, IsEmpty or Opaque. A Picture is
 * built from finished pixels or from a function that makes them, which is where the tests count
 * conversions.
 */
#include <gtest/gtest.h>

#include "av/Image.h"
#include "av/Picture.h"

namespace osp::av {
namespace {

TEST(Image, FilledSetsEveryPixel) {
  Image image = Image::Filled(3, 2, 10, 20, 30, 40);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  ASSERT_EQ(image.rgba.size(), 3u * 2u * 4u);
  EXPECT_TRUE(image.IsValid());
  EXPECT_FALSE(image.IsEmpty());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      EXPECT_EQ(p[0], 10);
      EXPECT_EQ(p[1], 20);
      EXPECT_EQ(p[2], 30);
      EXPECT_EQ(p[3], 40);
    }
}

TEST(Image, NonPositiveSizesAreEmpty) {
  EXPECT_TRUE(Image{}.IsEmpty());
  EXPECT_TRUE(Image::Filled(0, 5, 1, 2, 3).IsEmpty());
  EXPECT_TRUE(Image::Filled(5, -1, 1, 2, 3).IsEmpty());
  EXPECT_FALSE(Image{}.IsValid());
}

TEST(Image, ValidNeedsAMatchingBuffer) {
  Image image = Image::Filled(4, 4, 0, 0, 0);
  // One byte short of 4 * 4 * 4 = 64, so size and buffer no longer agree.
  image.rgba.pop_back();
  EXPECT_FALSE(image.IsValid());
}

TEST(Picture, OpaqueIsTrueOnlyWhenEveryPixelIs) {
  Image translucent = Image::Filled(4, 2, 1, 2, 3);
  // The last pixel of the 4 x 2 image: a scan that stops early would call it opaque.
  translucent.Pixel(3, 1)[3] = 254;
  struct Case {
    const char* name;
    Picture picture;
    bool opaque;
  };
  const Case cases[] = {
      {"opaque pixels", Picture(Image::Filled(4, 2, 1, 2, 3)), true},
      {"one translucent pixel", Picture(translucent), false},
      {"converted, not said beforehand", Picture(4, 2, [=] { return translucent; }), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.picture.Opaque(), c.opaque) << c.name;
}

TEST(Picture, OneSaidOpaqueBeforehandIsNotConvertedToTellIt) {
  int conversions = 0;
  // The closing true answers Opaque by itself; the counter shows that the function first runs at
  // Pixels.
  const Picture picture(4, 2, [&] { ++conversions; return Image::Filled(4, 2, 0, 0, 0); }, true);
  EXPECT_TRUE(picture.Opaque());
  EXPECT_EQ(conversions, 0);
  picture.Pixels();
  EXPECT_EQ(conversions, 1);
}

}  // namespace
}  // namespace osp::av
