// Damaged copies of good files, fed to every decoder: none may crash, hang
// or report success with a broken result.

#include <gtest/gtest.h>

#include "TestClips.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "av/AudioFileDecoder.h"
#include "av/ClipDecoder.h"
#include "av/JpegEncoder.h"
#include "av/PictureDecoder.h"
#include "av/PngWriter.h"
#include "av/WavWriter.h"

namespace osp::av {
namespace {

// Flips a few bytes, cuts the end off, or both, depending on the round.
std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> bytes, std::uint32_t round) {
  // The round alone seeds the generator, so a failing round can be repeated exactly. The added
  // constant keeps round 0 from starting at zero, a state that xorshift never leaves.
  std::uint32_t x = round * 2654435761u + 12345;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  const int flips = 1 + static_cast<int>(next() % 8);
  // The count is an upper bound on the damage: a position may be drawn twice, and the new value
  // may equal the old one.
  for (int i = 0; i < flips && !bytes.empty(); ++i)
    bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
  // Rounds 0, 3, 6 and so on may also lose their end. The + 1 lets the new length be anything from
  // 0 to the full size, and keeps the modulus above zero for empty input.
  if (round % 3 == 0) bytes.resize(next() % (bytes.size() + 1));
  return bytes;
}

// Damage can leave a file readable, so both outcomes pass: a picture whose buffer fits its size,
// or a failure that comes with a message.
void ExpectPictureSane(const std::optional<Image>& picture, const std::string& error) {
  if (picture) {
    EXPECT_TRUE(picture->IsValid());
  } else {
    EXPECT_FALSE(error.empty());
  }
}

TEST(MutatedInput, Pictures) {
  std::string error;
  const auto png = EncodePng(test::Pattern(40, 30), error).value();
  const auto jpeg = EncodeJpeg(test::Pattern(40, 30), 4, error).value();
  for (std::uint32_t round = 0; round < 150; ++round) {
    for (const auto* good : {&png, &jpeg}) {
      // Cleared so that a message from an earlier round cannot stand in for one that this round
      // failed to give.
      error.clear();
      auto picture = DecodePictureBytes(Mutate(*good, round), error);
      ExpectPictureSane(picture, error);
    }
  }
}

TEST(MutatedInput, Sound) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "a.wav", 22050, 2, error)) << error;
  writer.Write(test::Tone(4000, 300, 9000));
  ASSERT_TRUE(writer.Close(error)) << error;
  const auto wav = test::ReadBytes(dir / "a.wav");
  for (std::uint32_t round = 0; round < 150; ++round) {
    error.clear();
    // Asks for 32000 although the file was written at 22050 with two channels, so input that
    // survives the damage goes through conversion as well.
    auto sound = DecodeAudioBytesU8Mono(Mutate(wav, round), 32000, error);
    if (!sound) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(MutatedInput, Clips) {
  test::ScratchDir dir;
  test::ClipPlan plan;
  plan.times = test::EveryMs(6, 100);
  plan.options = {
      .codec = VideoCodec::Mpeg4, .container = VideoContainer::ThreeGp, .withAudio = true};
  plan.audio = test::Tone(30000, 440, 6000);
  test::WriteClip(dir / "clip.3gp", plan);
  test::ClipPlan h264;
  h264.times = test::EveryMs(6, 100);
  test::WriteClip(dir / "clip.mp4", h264);
  const auto mpeg4 = test::ReadBytes(dir / "clip.3gp");
  const auto avc = test::ReadBytes(dir / "clip.mp4");
  for (std::uint32_t round = 0; round < 100; ++round) {
    for (const auto* good : {&mpeg4, &avc}) {
      ClipDecoder decoder;
      std::string error;
      if (!decoder.OpenBytes(Mutate(*good, round), error)) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      // The second pass runs after Rewind, so a decoder is also restarted from wherever the first
      // pass stopped, be it End or Error.
      for (int pass = 0; pass < 2; ++pass) {
        ClipItem item;
        ClipDecoder::Status status;
        int items = 0;
        while ((status = decoder.Next(item, error)) == ClipDecoder::Status::Ok) {
          if (auto* frame = std::get_if<VideoFrame>(&item)) {
            EXPECT_TRUE(frame->picture.Pixels().IsValid());
          }
          // Turns an endless run of items into a failure instead of a hang. The undamaged clips
          // hold six frames each, so the limit lies far above what they need.
          ASSERT_LT(++items, 10000) << "round " << round;
        }
        if (status == ClipDecoder::Status::Error) {
          EXPECT_FALSE(error.empty());
        }
        if (!decoder.Rewind(error)) break;
      }
    }
  }
}

}  // namespace
}  // namespace osp::av
