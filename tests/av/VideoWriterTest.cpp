#include <gtest/gtest.h>

#include "TestClips.h"
#include "TestFiles.h"
#include "av/VideoWriter.h"

namespace osp::av {
namespace {

using namespace std::chrono_literals;

TEST(VideoWriter, PrefersH264) {
  test::ScratchDir dir;
  VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "a.mp4", 32, 32, error)) << error;
  EXPECT_EQ(writer.EncoderName(), "libx264");
  VideoWriter mpeg4;
  ASSERT_TRUE(mpeg4.Open(dir / "b.3gp", 32, 32, {.codec = VideoCodec::Mpeg4}, error)) << error;
  EXPECT_EQ(mpeg4.EncoderName(), "mpeg4");
}

TEST(VideoWriter, SameInputGivesTheSameFile) {
  for (VideoCodec codec : {VideoCodec::H264, VideoCodec::Mpeg4}) {
    test::ScratchDir dir;
    test::ClipPlan plan;
    plan.times = {0ms, 30ms, 70ms, 120ms, 121ms};
    plan.options = {.codec = codec, .withAudio = true};
    plan.audio = test::Tone(9000, 300, 5000);
    test::WriteClip(dir / "one.mp4", plan);
    test::WriteClip(dir / "two.mp4", plan);
    EXPECT_EQ(test::ReadBytes(dir / "one.mp4"), test::ReadBytes(dir / "two.mp4"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"one.mp4", "two.mp4"}));
  }
}

TEST(VideoWriter, NothingAppearsUntilClose) {
  test::ScratchDir dir;
  test::WriteText(dir / "a.mp4", "previous");
  {
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16, error)) << error;
    ASSERT_TRUE(writer.WriteFrame(test::FrameColour(16, 16, 0), 0ms, error)) << error;
    EXPECT_EQ(test::ReadBytes(dir / "a.mp4").size(), 8u);
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.mp4"});
  EXPECT_EQ(test::ReadBytes(dir / "a.mp4").size(), 8u);
}

TEST(VideoWriter, RejectsBadFramesWithoutSpoilingTheFile) {
  test::ScratchDir dir;
  VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16, error)) << error;
  ASSERT_TRUE(writer.WriteFrame(test::FrameColour(16, 16, 0), 10ms, error)) << error;
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(16, 16, 1), 10ms, error));
  EXPECT_NE(error.find("not after"), std::string::npos) << error;
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(16, 16, 1), 10ms + 500us, error));
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(8, 16, 1), 20ms, error));
  EXPECT_NE(error.find("expected 16 x 16"), std::string::npos) << error;
  EXPECT_FALSE(writer.WriteAudio(test::Tone(100, 100, 100), error));
  EXPECT_NE(error.find("without a sound track"), std::string::npos) << error;
  ASSERT_TRUE(writer.WriteFrame(test::FrameColour(16, 16, 1), 20ms, error)) << error;
  ASSERT_TRUE(writer.Close(error)) << error;
  ClipDecoder decoder;
  ASSERT_TRUE(decoder.Open(dir / "a.mp4", error)) << error;
  EXPECT_EQ(test::VideoOf(test::DecodeAll(decoder)).size(), 2u);
}

TEST(VideoWriter, OpenAndCloseErrors) {
  test::ScratchDir dir;
  VideoWriter writer;
  std::string error;
  for (auto [w, h] : {std::pair{0, 16}, {15, 16}, {16, 9}, {8192, 16}}) {
    EXPECT_FALSE(writer.Open(dir / "a.mp4", w, h, error));
    EXPECT_NE(error.find("not supported"), std::string::npos) << error;
  }
  EXPECT_FALSE(writer.Open(dir / "none" / "a.mp4", 16, 16, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(16, 16, 0), 0ms, error));
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("not open"), std::string::npos) << error;

  ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16, error)) << error;
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("no frames"), std::string::npos) << error;
  EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace osp::av
