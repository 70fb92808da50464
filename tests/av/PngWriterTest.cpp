/*
 * Checks PNG encoding to memory and to a file. Encoding must give the PNG signature, the same
 * bytes for the same picture, and an error for a picture that is empty or has a wrong buffer.
 * Writing must replace the target completely or leave it as it was, with no other file left in the
 * folder.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestImages.h"
#include "av/PngWriter.h"

namespace osp::av {
namespace {

const std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

TEST(EncodePng, GivesAPngFile) {
  std::string error;
  auto bytes = EncodePng(test::Pattern(5, 3), error);
  ASSERT_TRUE(bytes) << error;
  // Must come before the comparison, which reads eight bytes from the start of the result whatever
  // its length.
  ASSERT_GT(bytes->size(), sizeof kPngSignature);
  EXPECT_TRUE(std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes->begin()));
}

TEST(EncodePng, IsReproducible) {
  std::string error;
  EXPECT_EQ(EncodePng(test::Pattern(30, 20), error), EncodePng(test::Pattern(30, 20), error));
}

TEST(EncodePng, RejectsBrokenImages) {
  std::string error;
  EXPECT_FALSE(EncodePng(Image{}, error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  Image broken = Image::Filled(4, 4, 0, 0, 0);
  // Leaves 10 bytes where 4 x 4 pixels need 64, so the sizes look fine and only the buffer is
  // wrong.
  broken.rgba.resize(10);
  EXPECT_FALSE(EncodePng(broken, error));
  EXPECT_NE(error.find("inconsistent"), std::string::npos) << error;
}

TEST(WritePng, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  test::ScratchDir dir;
  test::WriteText(dir / "out.png", "old contents");
  std::string error;
  ASSERT_TRUE(WritePng(test::Pattern(8, 8), dir / "out.png", error)) << error;
  // The list holds every entry in the folder, so a temporary file left behind would show up as a
  // second name.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.png"});
  auto expected = EncodePng(test::Pattern(8, 8), error);
  EXPECT_EQ(test::ReadBytes(dir / "out.png"), expected);
}

TEST(WritePng, FailureKeepsTheOldFile) {
  test::ScratchDir dir;
  test::WriteText(dir / "out.png", "old contents");
  std::string error;
  EXPECT_FALSE(WritePng(Image{}, dir / "out.png", error));
  EXPECT_NE(error.find((dir / "out.png").string()), std::string::npos) << error;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.png"});
  EXPECT_EQ(test::ReadBytes(dir / "out.png").size(), std::string("old contents").size());
}

TEST(WritePng, MissingFolderIsAnError) {
  test::ScratchDir dir;
  std::string error;
  EXPECT_FALSE(WritePng(test::Pattern(2, 2), dir / "no" / "such" / "out.png", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // The missing parent folders must not have been created on the way to the error.
  EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace osp::av
