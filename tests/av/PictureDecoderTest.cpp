/*
 * Feeds encoded pictures to DecodePicture and DecodePictureBytes and compares the result with the
 * image they were made from, or the error with the expected wording. Good inputs are encoded here
 * from generated images, exactly for lossless formats and within a tolerance for lossy ones. Bad
 * inputs are cut short, carry forged header sizes, or are no picture at all, and go through both
 * the file and the memory route. Encoding failures are recorded in the helpers, which then hand
 * back an empty buffer so that the calling test carries on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StillEncoder.h"
#include "TestClips.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "av/JpegEncoder.h"
#include "av/PictureDecoder.h"
#include "av/PngWriter.h"
#include "av/WavWriter.h"

namespace osp::av {
namespace {

using test::Pattern;
using test::Prefix;

// Uses a non-fatal EXPECT because ASSERT cannot return from a function with a result; value_or
// then avoids reading an optional without a value.
std::vector<std::uint8_t> Png(const Image& image) {
  std::string error;
  auto bytes = EncodePng(image, error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Smooth content, so that JPEG's loss stays small and predictable.
Image Gradient(int width, int height) {
  Image image = Image::Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      // Dividing by the width keeps the ramp below 256 at any size: at width 64 the last column
      // gives 63 * 255 / 64 = 251, and a width of 1 gives 0.
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = 128;
    }
  return image;
}

std::vector<std::uint8_t> Jpeg(const Image& image) {
  std::string error;
  auto bytes = EncodeJpeg(image, 2, error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// The reflected CRC-32 that PNG chunks use, one bit at a time. The mask 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Big-endian, as PNG stores its integers: 20000 is 0x4E20 and becomes 00 00 4E 20. The caller must
// own four bytes from p on.
void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A PNG whose header claims another size, with a correct checksum.
std::vector<std::uint8_t> PngClaimingSize(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = Png(Image::Filled(4, 4, 1, 2, 3));
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
  Put32(&bytes[16], width);
  Put32(&bytes[20], height);
  // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
  // offset 12, which puts the CRC at 29. It must come after both size fields are patched, or the
  // decoder could reject the file for its checksum rather than its size.
  Put32(&bytes[29], Crc32(&bytes[12], 17));
  return bytes;
}

// A JPEG whose frame header claims another size.
std::vector<std::uint8_t> JpegClaimingSize(int width, int height) {
  std::vector<std::uint8_t> bytes = Jpeg(Image::Filled(8, 8, 1, 2, 3));
  // Starts behind the two-byte start marker; the bound keeps the furthest write, at i + 8, inside
  // the buffer.
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    // FF C0 opens a baseline frame header. Behind the marker come a two-byte length and one byte
    // of precision, so the height sits at +5 and the width at +7, high byte first: 9000 is 0x2328,
    // stored as 23 28. Without such a marker the bytes come back unchanged.
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8), bytes[i + 6] = static_cast<std::uint8_t>(height);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8), bytes[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return bytes;
}

// An opaque picture is written without its alpha channel; it must read back
// opaque, and a single translucent pixel must keep the channel.
Image Opaque(Image image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

Image OpaqueButLastPixel(Image image) {
  // Alpha is the last of a pixel's four bytes, so back() is the alpha of the bottom right pixel.
  // Making the rest opaque first leaves that one as the sole reason to keep the channel.
  image = Opaque(std::move(image));
  image.rgba.back() = 254;
  return image;
}

TEST(DecodePicture, PngRoundTripIsExact) {
  const struct {
    const char* what;
    Image original;
  } cases[] = {
      {"every pixel different, alpha too", Pattern(37, 23)},
      {"opaque", Opaque(Pattern(37, 23, 5))},
      {"opaque but the last pixel", OpaqueButLastPixel(Pattern(37, 23, 9))},
      {"a screen's size, opaque", Opaque(Pattern(400, 240, 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WritePng(c.original, dir / "pattern.png", error)) << error;
    auto fromFile = DecodePicture(dir / "pattern.png", error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(*fromFile, c.original);

    auto fromMemory = DecodePictureBytes(Png(c.original), error);
    ASSERT_TRUE(fromMemory) << error;
    EXPECT_EQ(*fromMemory, c.original);
  }
}

TEST(DecodePicture, JpegDecodesCloseToTheOriginal) {
  Image original = Gradient(64, 48);
  std::string error;
  auto decoded = DecodePictureBytes(Jpeg(original), error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->width, 64);
  ASSERT_EQ(decoded->height, 48);
  EXPECT_LT(test::MeanColourDifference(*decoded, original), 3.0);
  // JPEG carries no alpha, so the decoder has to fill it in; MeanColourDifference skips alpha and
  // would not notice.
  for (std::size_t i = 3; i < decoded->rgba.size(); i += 4) ASSERT_EQ(decoded->rgba[i], 255);
}

TEST(DecodePicture, OddSizesSurvive) {
  std::string error;
  auto decoded = DecodePictureBytes(Jpeg(Gradient(1, 1)), error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->width, 1);
  EXPECT_EQ(decoded->height, 1);
  auto png = DecodePictureBytes(Png(Pattern(1, 999)), error);
  ASSERT_TRUE(png) << error;
  EXPECT_EQ(*png, Pattern(1, 999));
}

// Every format a picture may come in, written by FFmpeg's own encoder.
struct PictureFormatCase {
  const char* name;
  StillSettings settings;
  double maxMeanDifference;  // 0: exact
};

// Runs one round trip per PictureFormatCase; the settings choose the encoder and the pixel format
// it is fed, and the tolerance allows for what that pair loses.
class DecodePictureFormat : public testing::TestWithParam<PictureFormatCase> {};

TEST_P(DecodePictureFormat, Decodes) {
  const PictureFormatCase& format = GetParam();
  const Image original = Gradient(24, 16);
  std::string error;
  auto bytes = EncodeStill(original, format.settings, error);
  ASSERT_TRUE(bytes) << error;
  auto decoded = DecodePictureBytes(*bytes, error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->width, original.width);
  ASSERT_EQ(decoded->height, original.height);
  // A tolerance of 0 switches to whole-image equality, because a strict less-than against 0 could
  // not pass even for identical pixels.
  if (format.maxMeanDifference == 0)
    EXPECT_EQ(*decoded, original);
  else
    EXPECT_LT(test::MeanColourDifference(*decoded, original), format.maxMeanDifference);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodePictureFormat,
    testing::Values(
        PictureFormatCase{"Png", {.codec = AV_CODEC_ID_PNG, .pixelFormat = AV_PIX_FMT_RGBA}, 0},
        PictureFormatCase{"Jpeg", {.codec = AV_CODEC_ID_MJPEG, .pixelFormat = AV_PIX_FMT_YUVJ444P},
                          6},
        PictureFormatCase{"Bmp", {.codec = AV_CODEC_ID_BMP, .pixelFormat = AV_PIX_FMT_BGRA}, 0},
        // Three bits of red and green, two of blue.
        PictureFormatCase{"Gif", {.codec = AV_CODEC_ID_GIF, .pixelFormat = AV_PIX_FMT_RGB8}, 30},
        PictureFormatCase{"Webp", {.codec = AV_CODEC_ID_WEBP, .pixelFormat = AV_PIX_FMT_YUV420P},
                          6}),
    [](const auto& info) { return std::string(info.param.name); });

// One second of mono sound at a constant level. The writer is closed before the file is read back,
// and the bytes are in memory before the scratch folder goes.
std::vector<std::uint8_t> Wav() {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  EXPECT_TRUE(writer.Open(dir / "a.wav", 8000, 1, error)) << error;
  std::vector<std::int16_t> samples(8000, 1000);
  writer.Write(samples);
  EXPECT_TRUE(writer.Close(error)) << error;
  return test::ReadBytes(dir / "a.wav");
}

std::vector<std::uint8_t> Clip() {
  test::ScratchDir dir;
  test::ClipPlan plan;
  plan.times = test::EveryMs(2, 40);
  test::WriteClip(dir / "clip.mp4", plan);
  return test::ReadBytes(dir / "clip.mp4");
}

// Holds a function rather than the bytes, so an input is made when its test runs and a failed
// expectation while making it is reported there.
struct BadPicture {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;
  const char* expected;  // part of the error message
};

class DecodeBadPicture : public testing::TestWithParam<BadPicture> {};

TEST_P(DecodeBadPicture, FailsWithAClearMessage) {
  const BadPicture& bad = GetParam();
  const std::vector<std::uint8_t> bytes = bad.bytes();
  test::ScratchDir dir;
  test::WriteBytes(dir / "picture", bytes);
  std::string error;
  EXPECT_FALSE(DecodePicture(dir / "picture", error));
  EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
  // The file route must name the path as well as the cause; the memory route below has no path to
  // name.
  EXPECT_NE(error.find((dir / "picture").string()), std::string::npos) << error;
  // Without this the second search could be satisfied by the message left from the file route.
  error.clear();
  EXPECT_FALSE(DecodePictureBytes(bytes, error));
  EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
}

// Encoded at the first call and shared by the truncation cases; Prefix returns a new vector, so
// the cases cannot spoil each other's input.
const std::vector<std::uint8_t>& GoodPng() {
  static const std::vector<std::uint8_t> bytes = Png(Pattern(64, 64));
  return bytes;
}
const std::vector<std::uint8_t>& GoodJpeg() {
  static const std::vector<std::uint8_t> bytes = Jpeg(Gradient(64, 64));
  return bytes;
}

// The cuts aim at different places: the last 2 bytes of a JPEG are its end marker, while 100 bytes
// off a PNG reach past its 12-byte end chunk. The forged sizes test the limits apart: 1 x 16385
// has few pixels but one side over by one, while 9000 x 9000 keeps its sides within 16384 yet has
// 81 million pixels.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DecodeBadPicture,
    testing::Values(
        BadPicture{"Empty", [] { return std::vector<std::uint8_t>{}; }, "is empty"},
        BadPicture{"PngSignatureOnly", [] { return Prefix(GoodPng(), 8); }, "picture"},
        BadPicture{"PngHalf", [] { return Prefix(GoodPng(), GoodPng().size() / 2); }, "picture"},
        BadPicture{"PngCutInImageData", [] { return Prefix(GoodPng(), GoodPng().size() - 100); },
                   "cannot decode the picture"},
        BadPicture{"JpegHalf", [] { return Prefix(GoodJpeg(), GoodJpeg().size() / 2); },
                   "truncated"},
        BadPicture{"JpegWithoutEnd", [] { return Prefix(GoodJpeg(), GoodJpeg().size() - 2); },
                   "truncated"},
        BadPicture{"JpegHeadersOnly", [] { return Prefix(GoodJpeg(), 200); }, "truncated"},
        BadPicture{"Garbage", [] { return test::Garbage(4096); }, "unrecognised format"},
        BadPicture{"Text",
                   [] {
                     std::string text = "Moo. This is a note, not a picture.\n";
                     return std::vector<std::uint8_t>(text.begin(), text.end());
                   },
                   "unrecognised format"},
        BadPicture{"Sound", Wav, "unrecognised format"},
        // A clip is no picture, though it begins with one.
        BadPicture{"Clip", Clip, "unrecognised format"},
        // Over the pixel budget: refused before any picture buffer is made.
        BadPicture{"HugePng", [] { return PngClaimingSize(20000, 20000); },
                   "the picture is too large (20000 x 20000; at most 16384 pixels a side and 67 million pixels"},
        BadPicture{"EnormousPng", [] { return PngClaimingSize(65535, 65535); }, "too large (65535 x 65535;"},
        BadPicture{"TallPng", [] { return PngClaimingSize(1, 16385); }, "too large (1 x 16385;"},
        BadPicture{"HugeJpeg", [] { return JpegClaimingSize(9000, 9000); }, "too large (9000 x 9000;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodePicture, MissingFileOrFolderIsNamed) {
  test::ScratchDir dir;
  std::string error;
  EXPECT_FALSE(DecodePicture(dir / "nothing.png", error));
  EXPECT_EQ(error, "cannot open " + (dir / "nothing.png").string() + ": No such file or directory");
  EXPECT_FALSE(DecodePicture(dir.path(), error));
  EXPECT_NE(error.find("it is a folder, not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace osp::av
