#include <gtest/gtest.h>

#include "TestFiles.h"
#include "av/WavWriter.h"

namespace osp::av {
namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(WavWriter, WritesAHeaderWithTheRightSizes) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "a.wav", 22050, 2, error)) << error;
  const std::int16_t first[] = {1, -1, 32767, -32768};
  const std::int16_t second[] = {0x1234, 0};
  writer.Write(first);
  writer.Write(second);
  ASSERT_TRUE(writer.Close(error)) << error;

  auto b = test::ReadBytes(dir / "a.wav");
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), 36u + 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1);       // PCM
  EXPECT_EQ(Le16(b, 22), 2);       // channels
  EXPECT_EQ(Le32(b, 24), 22050u);  // rate
  EXPECT_EQ(Le32(b, 28), 22050u * 4);
  EXPECT_EQ(Le16(b, 32), 4);   // bytes per frame
  EXPECT_EQ(Le16(b, 34), 16);  // bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), 12u);
  const std::vector<std::uint8_t> data(b.begin() + 44, b.end());
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x34,
                                             0x12, 0x00, 0x00}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.wav"});
}

TEST(WavWriter, LargeWritesAreKeptWhole) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "long.wav", 48000, 1, error)) << error;
  std::vector<std::int16_t> samples(100'000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
  writer.Write(samples);
  ASSERT_TRUE(writer.Close(error)) << error;
  auto b = test::ReadBytes(dir / "long.wav");
  ASSERT_EQ(b.size(), 44u + 200'000u);
  EXPECT_EQ(Le32(b, 40), 200'000u);
  EXPECT_EQ(Le16(b, 44 + 2 * 77'777), static_cast<std::uint16_t>(77'777));
}

TEST(WavWriter, NothingAppearsBeforeClose) {
  test::ScratchDir dir;
  test::WriteText(dir / "a.wav", "previous");
  {
    WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "a.wav", 8000, 1, error)) << error;
    std::vector<std::int16_t> samples(1000, 5);
    writer.Write(samples);
    EXPECT_EQ(test::ReadBytes(dir / "a.wav").size(), 8u);  // the old file, untouched
  }
  // Dropped without Close: the old file stays and the temporary one is gone.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(test::ReadBytes(dir / "a.wav").size(), 8u);
}

TEST(WavWriter, Errors) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(dir / "none" / "a.wav", 8000, 1, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(writer.Open(dir / "a.wav", 0, 1, error));
  EXPECT_NE(error.find("unsupported"), std::string::npos) << error;
  EXPECT_FALSE(writer.Open(dir / "a.wav", 8000, 0, error));
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("not open"), std::string::npos) << error;

  ASSERT_TRUE(writer.Open(dir / "a.wav", 8000, 2, error)) << error;
  const std::int16_t oneAndAHalfFrames[] = {1, 2, 3};
  writer.Write(oneAndAHalfFrames);
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("part-way"), std::string::npos) << error;
  EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace osp::av
