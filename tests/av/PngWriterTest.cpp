/*
 * Checks PNG encoding in memory, through a reused encoder, and into files. Encoded bytes are
 * decoded again with DecodePictureBytes and compared with the source pixels, or compared with a
 * second encoding where the exact file matters. The file tests put WritePng in a scratch folder
 * and look at the folder's listing as well as the target, so that leftovers and a lost old file
 * both show.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestImages.h"
#include "av/PictureDecoder.h"
#include "av/PngWriter.h"

namespace osp::av {
namespace {

const std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

TEST(EncodePng, GivesAPngFile) {
  std::string error;
  auto bytes = EncodePng(test::Pattern(5, 3), error);
  ASSERT_TRUE(bytes) << error;
  // Has to be fatal and come first: the comparison below reads eight bytes from the start of the
  // result without checking its length.
  ASSERT_GT(bytes->size(), sizeof kPngSignature);
  EXPECT_TRUE(std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes->begin()));
}

// The file holds the picture's pixels exactly: with its alpha channel, and
// without one where every pixel is opaque, which reads back as opaque. Odd
// sizes, a single row and a single column find a row or a pixel misplaced.
TEST(EncodePng, DecodesToThePicturesPixels) {
  // Takes its image by value, so the change stays in the copy that is returned.
  auto opaque = [](Image image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
  };
  const struct {
    const char* what;
    Image picture;
  } cases[] = {
      {"translucent", test::Pattern(37, 23, 1)},
      {"opaque", opaque(test::Pattern(37, 23, 2))},
      {"opaque screen", opaque(test::Pattern(400, 240, 3))},
      {"one row", test::Pattern(9, 1, 4)},
      {"one column", opaque(test::Pattern(1, 9, 5))},
      {"one pixel", test::Pattern(1, 1, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto bytes = EncodePng(c.picture, error);
    ASSERT_TRUE(bytes) << error;
    auto decoded = DecodePictureBytes(*bytes, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width, c.picture.width);
    EXPECT_EQ(decoded->height, c.picture.height);
    EXPECT_TRUE(decoded->rgba == c.picture.rgba);
  }
}

TEST(EncodePng, IsReproducible) {
  std::string error;
  EXPECT_EQ(EncodePng(test::Pattern(30, 20), error), EncodePng(test::Pattern(30, 20), error));
}

// One encoder, pictures of other sizes and channels in turn: nothing of one
// picture's working memory shows up in the next one's file.
TEST(PngEncoder, EachFileIsThatOfAFreshEncoder) {
  Image opaque = test::Pattern(40, 30, 7);
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  // A large opaque picture is followed by a small translucent one, then a large translucent one,
  // and the first comes back at the end. Buffers thus have to shrink, grow and change their
  // channel count in both directions.
  const Image pictures[] = {opaque, test::Pattern(9, 5, 8), test::Pattern(40, 30, 9), opaque};
  PngEncoder encoder;
  for (const Image& picture : pictures) {
    std::string error;
    auto kept = encoder.Encode(picture, error);
    ASSERT_TRUE(kept) << error;
    // Compares whole files, not just pixels, so leftover state that still decodes correctly is
    // caught too.
    EXPECT_EQ(*kept, EncodePng(picture, error).value());
    auto decoded = DecodePictureBytes(*kept, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_TRUE(decoded->rgba == picture.rgba);
  }
}

TEST(EncodePng, RejectsBrokenImages) {
  std::string error;
  EXPECT_FALSE(EncodePng(Image{}, error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  Image broken = Image::Filled(4, 4, 0, 0, 0);
  // A 4 x 4 image needs 64 bytes; with 10 the encoder must refuse before reading past the end.
  broken.rgba.resize(10);
  EXPECT_FALSE(EncodePng(broken, error));
  EXPECT_NE(error.find("inconsistent"), std::string::npos) << error;
}

TEST(WritePng, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  test::ScratchDir dir;
  test::WriteText(dir / "out.png", "old contents");
  std::string error;
  ASSERT_TRUE(WritePng(test::Pattern(8, 8), dir / "out.png", error)) << error;
  // The full listing is compared, so a temporary file under whatever name would fail this.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.png"});
  auto expected = EncodePng(test::Pattern(8, 8), error);
  EXPECT_EQ(test::ReadBytes(dir / "out.png"), expected);
}

TEST(WritePng, FailureKeepsTheOldFile) {
  test::ScratchDir dir;
  test::WriteText(dir / "out.png", "old contents");
  std::string error;
  // An empty image fails at encoding, so the existing target must be neither truncated nor
  // removed; the error still has to name the file that was to be written.
  EXPECT_FALSE(WritePng(Image{}, dir / "out.png", error));
  EXPECT_NE(error.find((dir / "out.png").string()), std::string::npos) << error;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.png"});
  EXPECT_EQ(test::ReadBytes(dir / "out.png").size(), std::string("old contents").size());
}

TEST(WritePng, MissingFolderIsAnError) {
  test::ScratchDir dir;
  std::string error;
  // Parent folders are not created on the way: the empty listing below shows that not even the
  // first level was made.
  EXPECT_FALSE(WritePng(test::Pattern(2, 2), dir / "no" / "such" / "out.png", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace osp::av
