/*
 * Writes small clips with known pictures, times and sound, then checks what ClipDecoder gives back
 * from a file or from bytes in memory. Plan builders describe a clip, the test helpers encode it
 * into a scratch folder, and the decoded items are compared with the same plan. Clips that those
 * helpers do not make, such as pieces of different sizes joined into one stream, are written here
 * directly with FFmpeg. Further tests cover rewinding, a clip cut off part way, and input that
 * must be refused with a message naming the cause.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "TestClips.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "av/ClipDecoder.h"
#include "av/JpegEncoder.h"
#include "av/PngWriter.h"
#include "av/WavWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace osp::av {
namespace {

using namespace std::chrono_literals;
using test::ClipPlan;

// Size and codec options stay at ClipPlan's defaults, which the tests using this plan expect to
// mean 64 x 48, H.264 and no sound.
ClipPlan H264Plan() {
  ClipPlan plan;
  // Variable frame rate on purpose: the times must come back as written.
  plan.times = {0ms, 40ms, 80ms, 100ms, 180ms, 200ms, 333ms, 400ms, 401ms, 500ms};
  return plan;
}

// The app's own clip format: MPEG-4 Visual and AAC in 3GP, 320 x 240.
ClipPlan AnimationPlan(bool withAudio) {
  ClipPlan plan;
  plan.width = 320;
  plan.height = 240;
  // Twelve pictures 83 ms apart: the last starts at 11 * 83 = 913 ms and would end at 996 ms, so
  // the pictures last about as long as the one second of sound below.
  plan.times = test::EveryMs(12, 83);
  plan.options = {
      .codec = VideoCodec::Mpeg4, .container = VideoContainer::ThreeGp, .withAudio = withAudio};
  // 48000 samples are one second at the 48000 Hz the format test expects, with amplitude 8000.
  if (withAudio) plan.audio = test::Tone(48000, 440, 8000);
  return plan;
}

// The ASSERT lines return from this helper alone, so a caller goes on after a failed check unless
// it tests for fatal failures itself.
void ExpectFramesMatchPlan(const std::vector<VideoFrame>& frames, const ClipPlan& plan) {
  ASSERT_EQ(frames.size(), plan.times.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // Decoded times count from the first picture, so the plan's first time is subtracted. A plan
    // starting at 40 ms would still have to give 0 for its first frame.
    EXPECT_EQ(frames[i].pts, plan.times[i] - plan.times[0]);
    ASSERT_EQ(frames[i].picture.Width(), plan.width);
    ASSERT_EQ(frames[i].picture.Height(), plan.height);
    // The expected picture is rebuilt from the frame's index, which ties the content to its place
    // in the sequence and not just to its time.
    Image expected = test::FrameColour(plan.width, plan.height, static_cast<int>(i));
    // The codecs are lossy, so the colours have to be close on average and not equal.
    EXPECT_LT(test::MeanColourDifference(frames[i].picture.Pixels(), expected), 4.0);
  }
}

// A scratch folder, a decoder and its error text.
class ClipDecoding : public testing::Test {
 protected:
  // Writes the clip into the folder under `name` and opens it.
  void OpenNew(const std::string& name, const ClipPlan& plan) {
    test::WriteClip(dir / name, plan);
    // A failed ASSERT leaves only this function. Callers wrap the call in ASSERT_NO_FATAL_FAILURE,
    // or they would go on with a decoder that is not open.
    ASSERT_TRUE(decoder.Open(dir / name, error)) << error;
  }

  // Members are destroyed in reverse order, so the decoder goes first while the folder object
  // still exists. Keep the folder declared before it.
  test::ScratchDir dir;
  ClipDecoder decoder;
  std::string error;
};

TEST_F(ClipDecoding, DecodesAnH264ClipWithItsTimes) {
  const ClipPlan plan = H264Plan();
  ASSERT_NO_FATAL_FAILURE(OpenNew("clip.mp4", plan));
  EXPECT_EQ(decoder.Width(), 64);
  EXPECT_EQ(decoder.Height(), 48);
  EXPECT_FALSE(decoder.HasAudio());
  // The last picture starts at 500 ms and its own length is not in the plan, so the duration is
  // checked against a range around that start.
  EXPECT_GT(decoder.Duration(), 450ms);
  EXPECT_LT(decoder.Duration(), 600ms);
  auto items = test::DecodeAll(decoder);
  EXPECT_TRUE(test::AudioOf(items).empty());
  ExpectFramesMatchPlan(test::VideoOf(items), plan);

  ClipItem item;
  EXPECT_EQ(decoder.Next(item, error), ClipDecoder::Status::End);  // and stays there
}

TEST_F(ClipDecoding, DecodesTheAnimationFormatWithSound) {
  const ClipPlan plan = AnimationPlan(true);
  ASSERT_NO_FATAL_FAILURE(OpenNew("clip.3gp", plan));
  EXPECT_EQ(decoder.Width(), 320);
  EXPECT_EQ(decoder.Height(), 240);
  EXPECT_TRUE(decoder.HasAudio());
  // The conversion to a floating-point count keeps fractions of a millisecond, which a cast to
  // whole milliseconds would cut off before the comparison.
  const double frameMs = std::chrono::duration<double, std::milli>(decoder.FrameDuration()).count();
  EXPECT_NEAR(frameMs, 83, 1);
  auto items = test::DecodeAll(decoder);
  ExpectFramesMatchPlan(test::VideoOf(items), plan);

  auto blocks = test::AudioOf(items);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().pts, 0ns);
  // Samples in the blocks before the current one. As the sound is mono, one stored value is one
  // step of 1/48000 s.
  std::size_t total = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Blocks follow each other without gaps or overlaps (times rounded to the nanosecond).
    const auto start = (static_cast<std::int64_t>(total) * 1'000'000'000 + 24000) / 48000;
    // Adding 24000, half the divisor, rounds to the nearest nanosecond. After 1024 samples the
    // start is 21333333 ns; after 2048 it is 42666667 ns, where plain division would give
    // 42666666.
    EXPECT_EQ(blocks[i].pts, std::chrono::nanoseconds(start)) << i;
    total += blocks[i].samples.size();
  }
  // AAC codes sound in frames of 1024 samples, so the length may differ from the input by up to
  // one such frame.
  EXPECT_NEAR(static_cast<double>(total), 48000.0, 1024.0);
  // The tone comes through at its level: a sine of amplitude 8000 has an
  // RMS of 8000 / sqrt(2).
  double energy = 0;
  for (const AudioBlock& block : blocks)
    for (std::int16_t v : block.samples) energy += static_cast<double>(v) * v;
  // 8000 / 1.41421 is about 5657. The margin of 400, some 7 percent, leaves room for coding loss
  // and the edges of the tone.
  EXPECT_NEAR(std::sqrt(energy / static_cast<double>(total)), 5657, 400);
}

// One decoder opens the three files in turn, so values from an earlier clip must not linger: the
// channel count and rate have to fall from 1 and 48000 back to 0 for the silent clip.
TEST_F(ClipDecoding, SaysWhatTheFileHolds) {
  test::WriteClip(dir / "animation.3gp", AnimationPlan(true));
  test::WriteClip(dir / "silent.mp4", H264Plan());
  const auto jpeg = EncodeJpeg(test::FrameColour(32, 16, 0), 4, error);
  ASSERT_TRUE(jpeg) << error;
  test::WriteBytes(dir / "still.jpg", *jpeg);
  struct Case {
    const char* file;
    const char* videoCodec;
    const char* brand;
    // An empty name together with zero channels and rate stands for a clip without sound.
    const char* audioCodec;
    int audioChannels, audioRate;
  };
  for (const Case& c : {Case{"animation.3gp", "mpeg4", "3gp", "aac", 1, 48000},
                        Case{"silent.mp4", "h264", "iso", "", 0, 0},
                        Case{"still.jpg", "mjpeg", "", "", 0, 0}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(decoder.Open(dir / c.file, error)) << error;
    const ClipFormat format = decoder.Format();
    EXPECT_FALSE(format.container.empty());
    EXPECT_EQ(format.videoCodec, c.videoCodec);
    // Just the first three letters count, so a brand may end in any version suffix. For an empty
    // brand substr(0, 3) gives an empty string and does not throw.
    EXPECT_EQ(format.brand.substr(0, 3), c.brand);
    EXPECT_EQ(format.audioCodec, c.audioCodec);
    EXPECT_EQ(format.audioChannels, c.audioChannels);
    EXPECT_EQ(format.audioRate, c.audioRate);
  }
  EXPECT_EQ(ClipDecoder().Format().container, "");
}

// A clip joined from pieces of different picture sizes, as a joiner that
// copies streams without re-encoding them writes it. The codec headers hold
// the picture size; where they are kept decides what a player can know.
struct JoinedClip {
  const char* name;
  // FFmpeg's short name for the muxer, not a file extension.
  const char* container;
  AVCodecID codec;
  // False: each piece's headers lead its first picture in the stream. True:
  // they are the stream's global headers (extradata), the first piece's in
  // the file header.
  bool globalHeaders;
  // How a later piece's global headers reach the file: announced as new
  // headers with its first picture (FLV sequence headers), or repeated in
  // the stream before each key picture (FFmpeg's dump_extra filter), or
  // not at all.
  enum { Announced, Repeated, Lost } later = Lost;
  // False: no player can know the later sizes, and the clip is refused.
  bool plays = true;
};

// GoogleTest finds this overload through the argument's namespace and uses it when it shows a
// parameter; its fallback would dump the bytes of the struct.
void PrintTo(const JoinedClip& clip, std::ostream* os) { *os << clip.name; }

// Encodes five pictures per entry of sizes, with a fresh encoder for each entry, and puts the
// packets one after another into a single video stream. The time base is a tenth of a second and a
// picture lasts one tick, so a piece covers 500 ms.
void WriteJoinedClip(const std::filesystem::path& path, const JoinedClip& clip,
                     const std::vector<std::pair<int, int>>& sizes) {
  AVFormatContext* out = nullptr;
  // The muxer is chosen by name because the path the test passes has no extension to guess from.
  ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, clip.container, path.c_str()), 0);
  AVStream* stream = avformat_new_stream(out, nullptr);
  const AVRational timeBase = {1, 10};
  stream->time_base = timeBase;
  const AVCodec* codec = avcodec_find_encoder(clip.codec);
  ASSERT_NE(codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  // Ticks already written, which is also the first tick of the next piece. Zero marks the first
  // piece, the one that opens the file.
  std::int64_t start = 0;
  for (const auto& [width, height] : sizes) {
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = timeBase;
    // Without B-frames packets leave the encoder in display order, so decoding times keep rising
    // across the joins between pieces.
    encoder->max_b_frames = 0;
    // Has to be set before the encoder is opened. It puts the headers in extradata and out of the
    // key pictures.
    if (clip.globalHeaders) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(avcodec_open2(encoder, codec, nullptr), 0);
    // The stream's parameters can be copied only after the encoder is open, since opening is what
    // fills extradata. The file header is written once, so it carries the size and headers of the
    // first piece.
    if (start == 0) {
      avcodec_parameters_from_context(stream->codecpar, encoder);
      ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
      ASSERT_GE(avformat_write_header(out, nullptr), 0);
    }
    // Stays null unless headers are to be repeated; drain() uses that to decide whether packets
    // pass through the filter.
    AVBSFContext* repeat = nullptr;
    if (clip.later == JoinedClip::Repeated) {
      ASSERT_GE(av_bsf_alloc(av_bsf_get_by_name("dump_extra"), &repeat), 0);
      // The filter takes its headers from this piece's encoder, so a later piece repeats its own
      // headers and not those of the first.
      avcodec_parameters_from_context(repeat->par_in, encoder);
      repeat->time_base_in = timeBase;
      ASSERT_GE(av_bsf_init(repeat), 0);
    }
    // The first piece needs no announcement, as its headers are already in the file header.
    bool announce = clip.later == JoinedClip::Announced && start > 0;
    AVFrame* frame = av_frame_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    auto write = [&] {
      // The exchange clears the flag as it reads it, so just the first packet of a piece carries
      // the new headers.
      if (std::exchange(announce, false)) {
        std::uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, encoder->extradata_size);
        ASSERT_NE(side, nullptr);
        std::memcpy(side, encoder->extradata, encoder->extradata_size);
      }
      // The encoder counts from 0 in each piece. With start at 5 the second piece's ticks 0 to 4
      // become 5 to 9. The shift comes before the rescaling because start is in tenths of a
      // second.
      packet->pts += start;
      packet->dts += start;
      packet->duration = 1;  // else the muxer gives the last picture none
      packet->stream_index = 0;
      // Writing the file header may have replaced the stream's time base with one the muxer
      // prefers, so the value is read from the stream again here.
      av_packet_rescale_ts(packet, timeBase, stream->time_base);
      // The call takes over the packet's contents and leaves it blank, which is why one packet can
      // serve the whole clip.
      ASSERT_GE(av_interleaved_write_frame(out, packet), 0);
    };
    auto drain = [&] {
      // Any other result ends the loop: the encoder wants another picture, or it has been flushed
      // and is empty.
      while (avcodec_receive_packet(encoder, packet) == 0) {
        if (!repeat) {
          write();
          continue;
        }
        // The filter takes the packet's contents, so the same packet is free to receive its
        // output.
        ASSERT_GE(av_bsf_send_packet(repeat, packet), 0);
        while (av_bsf_receive_packet(repeat, packet) == 0) write();
      }
    };
    for (int i = 0; i < 5; ++i) {
      // The encoder may still hold a reference to the buffer from the previous round; this makes a
      // private copy if so, and keeps earlier pictures from changing.
      ASSERT_GE(av_frame_make_writable(frame), 0);
      for (int plane = 0; plane < 3; ++plane) {
        // In YUV 4:2:0 the two colour planes have half the rows: a picture 48 high has 48 rows of
        // luma and 24 in each colour plane.
        const int rows = plane == 0 ? height : height / 2;
        // The levels run 60, 90, 120, 150, 180. The whole line is filled, padding included.
        for (int y = 0; y < rows; ++y) std::memset(frame->data[plane] + y * frame->linesize[plane], 60 + 30 * i, frame->linesize[plane]);
      }
      frame->pts = i;
      ASSERT_GE(avcodec_send_frame(encoder, frame), 0);
      drain();
    }
    // A null frame flushes the encoder, and the drain that follows collects what it held back. It
    // accepts no more pictures after that.
    avcodec_send_frame(encoder, nullptr);
    drain();
    start += 5;
    av_bsf_free(&repeat);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
  }
  av_packet_free(&packet);
  // The trailer goes through the output file, so it must be written before the file is closed.
  ASSERT_GE(av_write_trailer(out), 0);
  avio_closep(&out->pb);
  avformat_free_context(out);
}

class JoinedClips : public ::testing::TestWithParam<JoinedClip> {};

INSTANTIATE_TEST_SUITE_P(
    ClipDecoder, JoinedClips,
    ::testing::Values(
        // A recorder that switches resolution: MPEG-4 Visual with its headers in the stream.
        JoinedClip{"Mpeg4HeadersInTheStream", "3gp", AV_CODEC_ID_MPEG4, false},
        JoinedClip{"Mpeg4GlobalHeadersRepeatedInTheStream", "3gp", AV_CODEC_ID_MPEG4, true, JoinedClip::Repeated},
        JoinedClip{"H264GlobalHeadersAnnouncedAsTheyChange", "flv", AV_CODEC_ID_H264, true, JoinedClip::Announced},
        // The 3GP muxer keeps one set of global headers, so the later
        // pictures cannot be decoded by anyone: damaged data, not a crash.
        JoinedClip{"Mpeg4GlobalHeadersOfTheFirstPieceOnly", "3gp", AV_CODEC_ID_MPEG4, true, JoinedClip::Announced,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(JoinedClips, EachPictureComesAtItsOwnSizeAndTime) {
  const JoinedClip& clip = GetParam();
  test::ScratchDir dir;
  WriteJoinedClip(dir / "joined", clip, {{64, 48}, {32, 24}, {48, 32}});
  const std::pair<int, int> sizes[] = {{64, 48}, {32, 24}, {48, 32}};
  ClipDecoder decoder;
  std::string error;
  ASSERT_TRUE(decoder.Open(dir / "joined", error)) << error;
  // Opening succeeds even for this clip because its first piece is intact. The failure must appear
  // while reading on, as an error and not as an early but normal end.
  if (!clip.plays) {
    ClipItem item;
    ClipDecoder::Status status = ClipDecoder::Status::Ok;
    while ((status = decoder.Next(item, error)) == ClipDecoder::Status::Ok) {
    }
    EXPECT_NE(status, ClipDecoder::Status::End);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    return;
  }
  const auto frames = test::VideoOf(test::DecodeAll(decoder));
  ASSERT_EQ(frames.size(), 15u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // Five pictures to a piece: picture 7 belongs to piece 7 / 5 = 1, so it is 32 x 24 and comes
    // at 700 ms.
    EXPECT_EQ(frames[i].picture.Width(), sizes[i / 5].first);
    EXPECT_EQ(frames[i].picture.Height(), sizes[i / 5].second);
    EXPECT_EQ(frames[i].pts, std::chrono::milliseconds(100 * static_cast<int>(i)));
  }
}

// Plays a clip once, then twice more after rewinding, and wants identical items. Exact equality is
// fair despite lossy coding, since the same packets are decoded each time.
TEST(ClipDecoder, RewindPlaysExactlyTheSameAgain) {
  for (bool mpeg4 : {false, true}) {
    SCOPED_TRACE(mpeg4 ? "mpeg4 with sound" : "h264");
    test::ScratchDir dir;
    ClipPlan plan = mpeg4 ? AnimationPlan(true) : H264Plan();
    test::WriteClip(dir / "clip", plan);
    ClipDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(dir / "clip", error)) << error;
    auto first = test::DecodeAll(decoder);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(decoder.Rewind(error)) << error;
      auto again = test::DecodeAll(decoder);
      ASSERT_EQ(again.size(), first.size());
      for (std::size_t i = 0; i < first.size(); ++i) {
        // Compares the kind of item, and so the order in which pictures and sound alternate. It
        // must be fatal: std::get below throws if the kinds differ.
        ASSERT_EQ(again[i].index(), first[i].index()) << i;
        if (auto* frame = std::get_if<VideoFrame>(&first[i])) {
          EXPECT_EQ(std::get<VideoFrame>(again[i]).pts, frame->pts);
          EXPECT_EQ(std::get<VideoFrame>(again[i]).picture, frame->picture);
        } else {
          EXPECT_EQ(std::get<AudioBlock>(again[i]).pts, std::get<AudioBlock>(first[i]).pts);
          EXPECT_EQ(std::get<AudioBlock>(again[i]).samples, std::get<AudioBlock>(first[i]).samples);
        }
      }
    }
  }
}

// Four of the ten pictures are taken before the rewind. Anything the decoder still held from the
// first run would show up as an extra picture or a wrong time.
TEST_F(ClipDecoding, RewindPartWayStartsOver) {
  const ClipPlan plan = H264Plan();
  ASSERT_NO_FATAL_FAILURE(OpenNew("clip.mp4", plan));
  ClipItem item;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(decoder.Next(item, error), ClipDecoder::Status::Ok);
  ASSERT_TRUE(decoder.Rewind(error)) << error;
  ExpectFramesMatchPlan(test::VideoOf(test::DecodeAll(decoder)), plan);
}

TEST_F(ClipDecoding, OpensFromMemory) {
  const ClipPlan plan = AnimationPlan(false);
  test::WriteClip(dir / "clip.3gp", plan);
  // The bytes are a temporary that is gone after this statement, so the decoding and the rewind
  // below need the decoder to hold on to the data itself.
  ASSERT_TRUE(decoder.OpenBytes(test::ReadBytes(dir / "clip.3gp"), error)) << error;
  EXPECT_FALSE(decoder.HasAudio());
  ExpectFramesMatchPlan(test::VideoOf(test::DecodeAll(decoder)), plan);
  ASSERT_TRUE(decoder.Rewind(error)) << error;
  EXPECT_EQ(test::VideoOf(test::DecodeAll(decoder)).size(), plan.times.size());
}

// The clip's picture track without its container: the codec's own headers
// and then each picture, as a camera or an encoder writes them out raw.
std::vector<std::uint8_t> ElementaryVideoOf(const std::filesystem::path& clip) {
  AVFormatContext* format = nullptr;
  EXPECT_EQ(avformat_open_input(&format, clip.c_str(), nullptr, nullptr), 0);
  if (!format) return {};
  // Stream 0 is the picture track, and packets are not filtered by stream further down. That works
  // because the clip passed in is written without sound.
  const AVCodecParameters* params = format->streams[0]->codecpar;
  // The container stores the codec headers apart from the pictures. They must lead the raw stream,
  // or nothing in it would tell the picture size.
  std::vector<std::uint8_t> bytes(params->extradata, params->extradata + params->extradata_size);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) == 0) {
    bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
    // Releases this packet's data before the next read fills the packet again.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return bytes;
}

// Such a stream names no frame rate, size or duration up front: opening it
// has to look into the pictures to learn them.
TEST_F(ClipDecoding, OpensAStreamWithoutAContainerHeader) {
  const ClipPlan plan = AnimationPlan(false);
  test::WriteClip(dir / "clip.3gp", plan);
  const std::vector<std::uint8_t> raw = ElementaryVideoOf(dir / "clip.3gp");
  ASSERT_FALSE(raw.empty());
  ASSERT_TRUE(decoder.OpenBytes(raw, error)) << error;
  EXPECT_EQ(decoder.Width(), 320);
  EXPECT_EQ(decoder.Height(), 240);
  EXPECT_GT(decoder.FrameDuration(), 0ns);
  // Only the number of pictures is compared, since the plan's times were stored in the container
  // that has been stripped away.
  EXPECT_EQ(test::VideoOf(test::DecodeAll(decoder)).size(), plan.times.size());
}

TEST(ClipDecoder, ReportsTruncationPartWay) {
  for (bool mpeg4 : {false, true}) {
    SCOPED_TRACE(mpeg4 ? "mpeg4" : "h264");
    test::ScratchDir dir;
    ClipPlan plan = mpeg4 ? AnimationPlan(true) : H264Plan();
    // Enough frames that a cut at three quarters lands well after the first.
    plan.times = test::EveryMs(40, 40);
    // 40 pictures of 40 ms last 1.6 s, and 48000 * 16 / 10 = 76800 samples give sound of the same
    // length.
    if (mpeg4) plan.audio = test::Tone(48000 * 16 / 10, 440, 8000);
    test::WriteClip(dir / "clip", plan);
    auto bytes = test::ReadBytes(dir / "clip");
    ClipDecoder decoder;
    std::string error;
    // Opening must still succeed: the start of the clip is whole, and the cut shows only when
    // reading reaches it.
    ASSERT_TRUE(decoder.OpenBytes(test::Prefix(bytes, bytes.size() * 3 / 4), error)) << error;
    int frames = 0;
    ClipDecoder::Status status;
    ClipItem item;
    // The bool adds 1 for a picture and 0 for a block of sound.
    while ((status = decoder.Next(item, error)) == ClipDecoder::Status::Ok)
      frames += std::holds_alternative<VideoFrame>(item);
    EXPECT_EQ(status, ClipDecoder::Status::Error);
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, static_cast<int>(plan.times.size()));
    // The error sticks until the clip is rewound.
    EXPECT_EQ(decoder.Next(item, error), ClipDecoder::Status::Error);
  }
}

TEST(ClipDecoder, NotOpenIsAnError) {
  ClipDecoder decoder;
  ClipItem item;
  std::string error;
  EXPECT_EQ(decoder.Next(item, error), ClipDecoder::Status::Error);
  EXPECT_FALSE(decoder.Rewind(error));
  EXPECT_EQ(decoder.Width(), 0);
}

// The scratch folder lives only as long as the call; the caller gets the bytes.
std::vector<std::uint8_t> ClipBytes() {
  test::ScratchDir dir;
  test::WriteClip(dir / "clip.3gp", AnimationPlan(true));
  return test::ReadBytes(dir / "clip.3gp");
}

std::vector<std::uint8_t> ClipWithDamagedFirstPicture() {
  test::ScratchDir dir;
  // Without sound the first sample is sure to belong to a picture.
  test::WriteClip(dir / "clip.3gp", AnimationPlan(false));
  std::vector<std::uint8_t> bytes = test::ReadBytes(dir / "clip.3gp");
  // The index comes first, so the first sample follows the "mdat" box header.
  const std::string mdat = "mdat";
  auto at = std::search(bytes.begin(), bytes.end(), mdat.begin(), mdat.end());
  EXPECT_NE(at, bytes.end());
  auto noise = test::Garbage(600, 3);
  // Skips the four letters of the box name and overwrites the 600 bytes after it. The index in
  // front stays intact, so the container still reads well and the failure comes from the picture
  // data.
  std::copy(noise.begin(), noise.end(), at + 4);
  return bytes;
}

std::vector<std::uint8_t> SoundOnly() {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  EXPECT_TRUE(writer.Open(dir / "a.wav", 48000, 1, error));
  writer.Write(test::Tone(4800, 440, 1000));
  // Closed before the file is read back, so that the bytes are those of a finished WAV file.
  EXPECT_TRUE(writer.Close(error));
  return test::ReadBytes(dir / "a.wav");
}

struct BadClip {
  const char* name;
  // A function and not the bytes themselves, so that clips are encoded when the test runs and not
  // while the parameters are being registered.
  std::function<std::vector<std::uint8_t>()> bytes;
  // A part of the message, not the whole of it.
  const char* expected;
};

class OpenBadClip : public testing::TestWithParam<BadClip> {};

// Feeds the same bytes in as a file and from memory, and both must fail for the same reason. The
// file route must also name the path.
TEST_P(OpenBadClip, FailsWithAClearMessage) {
  const BadClip& bad = GetParam();
  const auto bytes = bad.bytes();
  test::ScratchDir dir;
  test::WriteBytes(dir / "clip", bytes);
  ClipDecoder decoder;
  std::string error;
  EXPECT_FALSE(decoder.Open(dir / "clip", error));
  EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
  EXPECT_NE(error.find((dir / "clip").string()), std::string::npos) << error;
  // Cleared so that text left from the first attempt cannot satisfy the second search.
  error.clear();
  EXPECT_FALSE(decoder.OpenBytes(bytes, error));
  EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
  ClipItem item;
  // After a failed open the decoder has to behave as if nothing were open.
  EXPECT_EQ(decoder.Next(item, error), ClipDecoder::Status::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, OpenBadClip,
    testing::Values(
        BadClip{"Empty", [] { return std::vector<std::uint8_t>{}; }, "is empty"},
        BadClip{"TruncatedHeader", [] { return test::Prefix(ClipBytes(), 300); }, "cut short"},
        BadClip{"Garbage", [] { return test::Garbage(20000, 5); }, "unrecognised format"},
        BadClip{"Text",
                [] {
                  std::string text = "frame 1: cow smiles\nframe 2: cow blinks\n";
                  return std::vector<std::uint8_t>(text.begin(), text.end());
                },
                "unrecognised format"},
        BadClip{"SoundOnly", SoundOnly, "not a video"},
        BadClip{"DamagedFirstPicture", ClipWithDamagedFirstPicture, "decode"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipDecoding, MissingFile) {
  EXPECT_FALSE(decoder.Open(dir / "none.3gp", error));
  // The whole message is compared, including the system's own text for a missing file.
  EXPECT_EQ(error, "cannot open " + (dir / "none.3gp").string() + ": No such file or directory");
}

}  // namespace
}  // namespace osp::av
