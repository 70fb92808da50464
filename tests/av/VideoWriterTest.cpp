#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "SmallDisk.h"
#include "TestClips.h"
#include "TestFiles.h"
#include "av/VideoWriter.h"

extern "C" {
#include <libavformat/avformat.h>
}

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
    // The gaps are uneven on purpose, down to a single millisecond at the end, so the comparison
    // also covers clips without a constant rate.
    plan.times = {0ms, 30ms, 70ms, 120ms, 121ms};
    plan.options = {.codec = codec, .withAudio = true};
    plan.audio = test::Tone(9000, 300, 5000);
    test::WriteClip(dir / "one.mp4", plan);
    test::WriteClip(dir / "two.mp4", plan);
    EXPECT_EQ(test::ReadBytes(dir / "one.mp4"), test::ReadBytes(dir / "two.mp4"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"one.mp4", "two.mp4"}));
  }
}

enum class Order { AsARunGoes, PicturesFirst, SoundFirst };

// Twelve seconds of pictures and sound, a picture every 40 ms and the sound
// in pieces of 10 ms: handed over as a run makes them, or one track first;
// each picture copied by the writer, or held by it.
void WriteRun(const std::filesystem::path& path, Order order, bool inBackground, bool held = false) {
  VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, 64, 48, {.withAudio = true, .quickSound = true, .inBackground = inBackground},
                          error))
      << error;
  constexpr int kTicks = 1200;
  constexpr std::size_t kPiece = VideoWriter::kAudioRate / 100;
  const std::vector<std::int16_t> tone = test::Tone(kPiece * kTicks, 440, 6000);
  auto picture = [&](int tick) {
    if (tick % 4 != 0) return;
    if (held) {
      ASSERT_TRUE(writer.WriteFrame(std::make_shared<const Image>(test::FrameColour(64, 48, tick / 4)), 10ms * tick,
                                    error))
          << error;
    } else {
      ASSERT_TRUE(writer.WriteFrame(test::FrameColour(64, 48, tick / 4), 10ms * tick, error)) << error;
    }
  };
  auto sound = [&](int tick) {
    ASSERT_TRUE(writer.WriteAudio(std::span(tone).subspan(kPiece * tick, kPiece), error)) << error;
  };
  for (int tick = 0; tick < kTicks; ++tick) {
    if (order != Order::SoundFirst) picture(tick);
    if (order != Order::PicturesFirst) sound(tick);
  }
  for (int tick = 0; tick < kTicks; ++tick) {
    if (order == Order::SoundFirst) picture(tick);
    if (order == Order::PicturesFirst) sound(tick);
  }
  ASSERT_TRUE(writer.Close(error)) << error;
}

// The bytes do not depend on when each track's packets reach the file: a
// background writer's sound comes from a thread of its own.
TEST(VideoWriter, WritesTheSameFileWhicheverTrackComesFirst) {
  test::ScratchDir dir;
  WriteRun(dir / "reference.mp4", Order::AsARunGoes, false);
  const auto reference = test::ReadBytes(dir / "reference.mp4");
  const struct {
    const char* name;
    Order order;
    bool inBackground;
    bool held;
  } cases[] = {
      {"in the background", Order::AsARunGoes, true, false},
      {"again in the background", Order::AsARunGoes, true, false},
      {"held pictures, in the background", Order::AsARunGoes, true, true},
      {"held pictures", Order::AsARunGoes, false, true},
      {"pictures first", Order::PicturesFirst, false, false},
      {"sound first, in the background", Order::SoundFirst, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRun(dir / "clip.mp4", c.order, c.inBackground, c.held);
    EXPECT_EQ(test::ReadBytes(dir / "clip.mp4"), reference);
  }
  std::string error;
  ClipDecoder decoder;
  ASSERT_TRUE(decoder.Open(dir / "clip.mp4", error)) << error;
  EXPECT_EQ(test::VideoOf(test::DecodeAll(decoder)).size(), 300u);
}

// Closed at once after its last picture, a background writer still has
// pictures on their way from one of its threads to the next: all of them
// are in the file, in their order.
TEST(VideoWriter, ABackgroundWriterClosedAtOnceKeepsEveryPicture) {
  test::ScratchDir dir;
  for (const VideoCodec codec : {VideoCodec::Mpeg4, VideoCodec::H264}) {
    SCOPED_TRACE(codec == VideoCodec::H264 ? "H.264" : "MPEG-4");
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "clip.mp4", 400, 240, {.codec = codec, .inBackground = true}, error)) << error;
    constexpr int kPictures = 60;
    for (int i = 0; i < kPictures; ++i)
      ASSERT_TRUE(writer.WriteFrame(test::FrameColour(400, 240, i), 40ms * i, error)) << error;
    ASSERT_TRUE(writer.Close(error)) << error;
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.Open(dir / "clip.mp4", error)) << error;
    const auto frames = test::VideoOf(test::DecodeAll(decoder));
    ASSERT_EQ(frames.size(), std::size_t{kPictures});
    EXPECT_EQ(frames.back().pts, 40ms * (kPictures - 1));
  }
}

// Where the file's sound track ends, by the times of its packets.
double SoundTrackEnd(const std::filesystem::path& clip) {
  AVFormatContext* format = nullptr;
  EXPECT_EQ(avformat_open_input(&format, clip.c_str(), nullptr, nullptr), 0);
  if (!format) return 0;
  double end = 0;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) == 0) {
    const AVStream* stream = format->streams[packet->stream_index];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      end = std::max(end, static_cast<double>(packet->pts + packet->duration) * av_q2d(stream->time_base));
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return end;
}

// Silence between sounds, long enough for the writer to copy its silent
// packets rather than encode each frame of it: the track is as long as what
// was written, silent where it was silent, and each tone is whole and where
// it was, to the end of its last frame.
TEST(VideoWriter, ASoundTrackKeepsItsSoundsInPlaceAcrossSilence) {
  constexpr int kRate = VideoWriter::kAudioRate;
  constexpr std::size_t kPiece = kRate / 100;  // 10 ms, as a run hands them over
  constexpr int kAmplitude = 6000;
  // Tone, silence, tone, silence, in pieces of 10 ms.
  const int lengths[] = {50, 200, 50, 100};
  std::vector<std::int16_t> written;
  for (int i = 0; i < 4; ++i) {
    const std::size_t samples = kPiece * static_cast<std::size_t>(lengths[i]);
    const auto part = i % 2 == 0 ? test::Tone(static_cast<int>(samples), 440, kAmplitude)
                                 : std::vector<std::int16_t>(samples, 0);
    written.insert(written.end(), part.begin(), part.end());
  }
  const std::size_t secondTone = kPiece * 250;
  for (bool inBackground : {false, true}) {
    SCOPED_TRACE(inBackground ? "in the background" : "on the caller's thread");
    test::ScratchDir dir;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16,
                            {.withAudio = true, .quickSound = true, .inBackground = inBackground}, error))
        << error;
    for (std::size_t at = 0; at < written.size(); at += kPiece) {
      if (at % (4 * kPiece) == 0) {
        ASSERT_TRUE(writer.WriteFrame(test::FrameColour(16, 16, static_cast<int>(at / kPiece)),
                                      10ms * static_cast<int>(at / kPiece), error))
            << error;
      }
      ASSERT_TRUE(writer.WriteAudio(std::span(written).subspan(at, kPiece), error)) << error;
    }
    ASSERT_TRUE(writer.Close(error)) << error;

    ClipDecoder decoder;
    ASSERT_TRUE(decoder.Open(dir / "a.mp4", error)) << error;
    // Each block where its time puts it.
    std::vector<std::int16_t> heard;
    for (const AudioBlock& block : test::AudioOf(test::DecodeAll(decoder))) {
      const auto at = static_cast<std::size_t>(std::max<std::int64_t>(0, block.pts.count() * kRate / 1'000'000'000));
      heard.resize(std::max(heard.size(), at + block.samples.size()));
      std::copy(block.samples.begin(), block.samples.end(), heard.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_NEAR(static_cast<double>(heard.size()), static_cast<double>(written.size()), 1024.0);
    EXPECT_NEAR(SoundTrackEnd(dir / "a.mp4"), static_cast<double>(written.size()) / kRate, 1024.0 / kRate);
    // The second tone begins where it was written, measured from the first.
    auto onset = [&](std::size_t from) {
      for (std::size_t i = from; i < heard.size(); ++i)
        if (std::abs(int{heard[i]}) > kAmplitude / 4) return i;
      return heard.size();
    };
    const std::size_t first = onset(0);
    EXPECT_NEAR(static_cast<double>(onset(kPiece * 100) - first), static_cast<double>(secondTone), kRate * 0.003);
    // Each 10 ms: a tone as loud as it was written, silence silent (but for
    // the encoder's echo of a tone ahead, in the 10 ms before it).
    auto energy = [](std::span<const std::int16_t> samples) {
      double sum = 0;
      for (std::int16_t v : samples) sum += static_cast<double>(v) * v;
      return sum;
    };
    for (std::size_t at = 0; at + kPiece <= written.size() && first + at + kPiece <= heard.size(); at += kPiece) {
      SCOPED_TRACE("at " + std::to_string(at / kPiece * 10) + " ms");
      const double wrote = energy(std::span(written).subspan(at, kPiece));
      const double got = energy(std::span(heard).subspan(first + at, kPiece));
      const bool toneNext = at + 2 * kPiece <= written.size() && energy(std::span(written).subspan(at + kPiece, kPiece)) > 0;
      if (wrote > 0) {
        EXPECT_NEAR(std::sqrt(got / wrote), 1.0, 0.2);
      } else if (!toneNext) {
        EXPECT_LT(std::sqrt(got / kPiece), kAmplitude / 100.0);
      }
    }
  }
}

TEST(VideoWriter, NothingAppearsUntilClose) {
  for (bool inBackground : {false, true}) {
    SCOPED_TRACE(inBackground ? "in the background" : "on the caller's thread");
    test::ScratchDir dir;
    test::WriteText(dir / "a.mp4", "previous");
    {
      VideoWriter writer;
      std::string error;
      ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16, {.withAudio = true, .inBackground = inBackground}, error))
          << error;
      for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(writer.WriteFrame(test::FrameColour(16, 16, i), 10ms * i, error)) << error;
        ASSERT_TRUE(writer.WriteAudio(test::Tone(480, 300, 5000), error)) << error;
      }
      EXPECT_EQ(test::ReadBytes(dir / "a.mp4").size(), 8u);
    }
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.mp4"});
    EXPECT_EQ(test::ReadBytes(dir / "a.mp4").size(), 8u);
  }
}

TEST(VideoWriter, RejectsBadFramesWithoutSpoilingTheFile) {
  test::ScratchDir dir;
  VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16, error)) << error;
  ASSERT_TRUE(writer.WriteFrame(test::FrameColour(16, 16, 0), 10ms, error)) << error;
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(16, 16, 1), 10ms, error));
  EXPECT_NE(error.find("not after"), std::string::npos) << error;
  // Half a millisecond later is still refused, while the test above has frames at 120 and 121 ms
  // accepted.
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(16, 16, 1), 10ms + 500us, error));
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(8, 16, 1), 20ms, error));
  EXPECT_NE(error.find("expected 16 x 16"), std::string::npos) << error;
  EXPECT_FALSE(writer.WriteAudio(test::Tone(100, 100, 100), error));
  EXPECT_NE(error.find("without a sound track"), std::string::npos) << error;
  // The same picture and the same 20 ms as in a valid call: the refused frames must not have moved
  // the last time forward. The clip then holds two frames, at 10 and 20 ms.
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
  // One case each for a zero side, an odd width, an odd height and a width that is too large.
  for (auto [w, h] : {std::pair{0, 16}, {15, 16}, {16, 9}, {8192, 16}}) {
    EXPECT_FALSE(writer.Open(dir / "a.mp4", w, h, error));
    EXPECT_NE(error.find("not supported"), std::string::npos) << error;
  }
  EXPECT_FALSE(writer.Open(dir / "none" / "a.mp4", 16, 16, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // The failed Open calls must leave the writer closed, so writing and closing both fail.
  EXPECT_FALSE(writer.WriteFrame(test::FrameColour(16, 16, 0), 0ms, error));
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("not open"), std::string::npos) << error;

  // The same object is opened again after its failures. Closing it without a frame is an error and
  // must leave neither a clip nor a temporary file.
  ASSERT_TRUE(writer.Open(dir / "a.mp4", 16, 16, error)) << error;
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("no frames"), std::string::npos) << error;
  EXPECT_TRUE(dir.List().empty());
}

// Indices of the packets FFmpeg's demuxer marks as key frames.
std::vector<int> KeyPackets(const std::filesystem::path& clip) {
  std::vector<int> keys;
  AVFormatContext* format = nullptr;
  EXPECT_EQ(avformat_open_input(&format, clip.c_str(), nullptr, nullptr), 0);
  // A failed open leaves the pointer null, and there is nothing to free yet.
  if (!format) return keys;
  AVPacket* packet = av_packet_alloc();
  // The index counts packets of all streams, so it equals the frame number only for a clip without
  // sound.
  for (int i = 0; av_read_frame(format, packet) == 0; ++i) {
    if (packet->flags & AV_PKT_FLAG_KEY) keys.push_back(i);
    // Each successful read hands over a reference to packet data, which has to be released before
    // the packet is used again.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return keys;
}

TEST(VideoWriter, AConstantRateClipHasKeyFramesOnlyWhereAsked) {
  constexpr int kFrames = 30;
  for (bool onRequest : {false, true}) {
    SCOPED_TRACE(onRequest ? "on request" : "at the encoder's interval");
    test::ScratchDir dir;
    VideoWriter writer;
    std::string error;
    // At 20 frames a second a frame lasts 50 ms, which is why the times below are multiples of
    // 50ms.
    const VideoWriterOptions options{.codec = VideoCodec::Mpeg4,
                                     .container = VideoContainer::ThreeGp,
                                     .frameRate = 20,
                                     .keyFrameQuality = 4,
                                     .motionQuality = 11,
                                     .keyFramesOnRequest = onRequest};
    ASSERT_TRUE(writer.Open(dir / "a.3gp", 64, 48, options, error)) << error;
    for (int i = 0; i < kFrames; ++i) {
      const Image picture = test::FrameColour(64, 48, i);
      // Only the last frame is asked for as a key frame, so with keyFramesOnRequest the key
      // packets must be 0, where every clip has to start, and 29.
      const bool last = i == kFrames - 1;
      ASSERT_TRUE(last ? writer.WriteKeyFrame(picture, 50ms * i, error)
                       : writer.WriteFrame(picture, 50ms * i, error))
          << error;
    }
    // Rounded to the nearest frame, this is the last one again.
    EXPECT_FALSE(writer.WriteFrame(test::FrameColour(64, 48, 0), 50ms * kFrames - 30ms, error));
    // The time is 1500 - 30 = 1470 ms, or 29.4 frames of 50 ms. That rounds to 29, the index the
    // last frame already took.
    EXPECT_NE(error.find("frame 29 is not after"), std::string::npos) << error;
    ASSERT_TRUE(writer.Close(error)) << error;

    // Left to its own interval, the encoder must place more key frames than the first and the
    // requested last one, which shows that the option makes a difference.
    if (onRequest) EXPECT_EQ(KeyPackets(dir / "a.3gp"), (std::vector<int>{0, kFrames - 1}));
    else EXPECT_GT(KeyPackets(dir / "a.3gp").size(), 2u);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.Open(dir / "a.3gp", error)) << error;
    EXPECT_EQ(decoder.FrameDuration(), 50ms);
    const auto frames = test::VideoOf(test::DecodeAll(decoder));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    // Thirty frames from 0 put the last at 29 * 50 = 1450 ms, so rounding has not shifted the
    // times.
    EXPECT_EQ(frames.back().pts, 50ms * (kFrames - 1));
  }
}

TEST(VideoWriter, RefusesOptionsOutOfRange) {
  test::ScratchDir dir;
  // Each case spoils one option and leaves the others at their defaults, so a refusal can be put
  // down to that one value.
  const VideoWriterOptions cases[] = {
      {.frameRate = -1}, {.keyFrameQuality = 32}, {.motionQuality = -2}, {.audioBitRate = -8}};
  for (const VideoWriterOptions& options : cases) {
    VideoWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(dir / "a.mp4", 16, 16, options, error));
    EXPECT_NE(error.find("unsupported writer options"), std::string::npos) << error;
  }
  // The options must be refused before Open leaves anything in the folder.
  EXPECT_TRUE(dir.List().empty());
}

// How far a file plays, decoded to its end: its last picture's time and the
// length of its sound; nullopt when it does not open or breaks off.
struct Played {
  double pictures = 0;
  double sound = 0;
};

std::optional<Played> Play(const std::filesystem::path& file) {
  ClipDecoder decoder;
  std::string error;
  if (!decoder.Open(file, error)) return std::nullopt;
  Played played;
  std::size_t samples = 0;
  for (;;) {
    ClipItem item;
    const auto status = decoder.Next(item, error);
    if (status == ClipDecoder::Status::Error) {
      ADD_FAILURE() << error;
      return std::nullopt;
    }
    if (status == ClipDecoder::Status::End) break;
    if (auto* frame = std::get_if<VideoFrame>(&item)) {
      played.pictures = std::chrono::duration<double>(frame->pts).count();
    } else {
      samples += std::get<AudioBlock>(item).samples.size();
    }
  }
  played.sound = static_cast<double>(samples) / ClipDecoder::kAudioRate;
  return played;
}

constexpr VideoWriterOptions kLive = {.withAudio = true, .quickSound = true, .live = true};

// A picture every 40 ms with its 40 ms of sound, as a run makes them.
bool WriteMoment(VideoWriter& writer, int index, std::string& error) {
  static const std::vector<std::int16_t> tone = test::Tone(VideoWriter::kAudioRate / 25, 440, 6000);
  return writer.WriteFrame(test::FrameColour(64, 48, index), 40ms * index, error) &&
         writer.WriteAudio(tone, error);
}

// A live file is at its name from the start, and a copy taken at any moment,
// as a writer that is killed leaves it, plays to its end up to about a
// second before that moment.
TEST(VideoWriter, ALiveFilePlaysAtEveryMomentUpToItsLastSecond) {
  test::ScratchDir dir;
  VideoWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "live.mp4", 64, 48, kLive, error)) << error;
  constexpr int kMoments = 125;  // 5 s
  for (int i = 0; i < kMoments; ++i) {
    ASSERT_TRUE(WriteMoment(writer, i, error)) << error;
    const double written = (i + 1) * 0.040;
    if (written < 1.25) continue;
    SCOPED_TRACE("after " + std::to_string(written) + " s");
    std::filesystem::copy_file(dir / "live.mp4", dir / "copy.mp4", std::filesystem::copy_options::overwrite_existing);
    const auto played = Play(dir / "copy.mp4");
    ASSERT_TRUE(played);
    EXPECT_GE(played->pictures, written - 1.25);
    EXPECT_GE(played->sound, written - 1.25);
  }
  ASSERT_TRUE(writer.Close(error)) << error;
  const auto whole = Play(dir / "live.mp4");
  ASSERT_TRUE(whole);
  EXPECT_DOUBLE_EQ(whole->pictures, (kMoments - 1) * 0.040);
  // The sound's last encoder frame is padded out: 1024 samples.
  EXPECT_NEAR(whole->sound, kMoments * 0.040, 0.04);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"copy.mp4", "live.mp4"}));
}

// Neither an existing file nor a container without fragments is written live.
TEST(VideoWriter, ALiveFileNeedsAFreeNameAndAnMp4) {
  test::ScratchDir dir;
  test::WriteText(dir / "taken.mp4", "earlier");
  VideoWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(dir / "taken.mp4", 64, 48, kLive, error));
  EXPECT_NE(error.find("File exists"), std::string::npos) << error;
  EXPECT_EQ(test::ReadBytes(dir / "taken.mp4").size(), 7u);
  VideoWriterOptions threeGp = kLive;
  threeGp.container = VideoContainer::ThreeGp;
  EXPECT_FALSE(writer.Open(dir / "clip.3gp", 64, 48, threeGp, error));
  EXPECT_NE(error.find("only an MP4"), std::string::npos) << error;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"taken.mp4"});
}

// A disk that fills: the failure is told, and the file is cut back to the
// fragments written whole, which play to their end; a file that got none
// is not left at all. A writer that ends without Close keeps its file too.
TEST(VideoWriter, ALiveFileOnAFullDiskKeepsWhatWasWrittenWhole) {
  const struct {
    const char* name;
    std::size_t disk;
    bool inBackground;
    bool closed;
    bool kept;
  } cases[] = {
      {"on the caller's thread", 48 * 1024, false, true, true},
      {"in the background", 48 * 1024, true, true, true},
      {"in the background, never closed", 48 * 1024, true, false, true},
      {"full before the first fragment", 4 * 1024, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    mimlow::test::SmallDisk disk(dir / "disk", c.disk);
    if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
    const auto file = dir / "disk" / "live.mp4";
    std::string error;
    {
      VideoWriter writer;
      VideoWriterOptions options = kLive;
      options.inBackground = c.inBackground;
      ASSERT_TRUE(writer.Open(file, 64, 48, options, error)) << error;
      bool failed = false;
      for (int i = 0; i < 1500 && !failed; ++i) failed = !WriteMoment(writer, i, error);
      ASSERT_TRUE(failed) << "the disk never filled";
      EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
      if (c.closed) {
        std::string closing;
        EXPECT_FALSE(writer.Close(closing));
        EXPECT_EQ(closing, error);
      }
    }
    ASSERT_EQ(std::filesystem::exists(file), c.kept);
    if (!c.kept) continue;
    const auto played = Play(file);
    ASSERT_TRUE(played);
    EXPECT_GE(played->pictures, 1.0);
    EXPECT_GE(played->sound, 1.0);
  }
}

}  // namespace
}  // namespace osp::av
