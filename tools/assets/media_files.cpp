/*
 * Writes stills and clips through the media layer and reads files back into a summary. The media
 * layer reports failure by a result plus an error text, which check turns into a MediaError. Clips
 * are written with sound and pictures in step; reading decodes every item, so the frame count
 * comes from the frames themselves and not from a header.
 */
#include "media_files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <variant>

#include "av/AtomicFile.h"
#include "av/ClipDecoder.h"
#include "av/JpegEncoder.h"
#include "av/VideoWriter.h"

namespace mimlow::art {
namespace {

// Fixed quantisers: 2 is near-transparent, higher is smaller files.
constexpr int kStillQuality = 2;
constexpr int kKeyFrameQuality = 4;  // the first and last frames meet the still picture
constexpr int kMotionFrameQuality = 11;
constexpr int kAudioBitRate = 32000;
// The writer has one fixed audio rate. A mismatch would change the pitch and length of the sound,
// so it stops the build.
static_assert(kSoundRate == osp::av::VideoWriter::kAudioRate);

// The error is taken by reference, so a call that fills the same string in the first argument has
// its text in place when this body runs.
void check(bool ok, const std::string& error) {
  if (!ok) throw MediaError(error);
}

std::vector<std::int16_t> to_samples(const std::vector<float>& sound) {
  std::vector<std::int16_t> samples(sound.size());
  std::transform(sound.begin(), sound.end(), samples.begin(), [](float v) {
    // Clamping keeps the cast within 16 bits. 1.0 gives 32767, -1.0 gives -32767, and 2.0 is cut
    // to 32767.
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  });
  return samples;
}

}  // namespace

void write_jpeg(const Image& image, const std::filesystem::path& path) {
  std::string error;
  // Full chroma keeps the white margins pure.
  const auto bytes = osp::av::EncodeJpeg(image, {.quality = kStillQuality, .fullChroma = true}, error);
  check(bytes.has_value(), error);
  check(osp::av::WriteFileAtomically(path, *bytes, error), error);
}

void write_clip(const Clip& clip, const std::filesystem::path& path) {
  if (clip.frames.empty()) throw MediaError("a clip needs at least one frame");
  if (clip.fps <= 0) throw MediaError("a clip needs a positive frame rate");
  // The samples are passed on without resampling, so another rate has to be refused.
  if (clip.sound && clip.sound->sample_rate != kSoundRate) throw MediaError("clip sound must run at 48 kHz");
  const osp::av::VideoWriterOptions options{.codec = osp::av::VideoCodec::Mpeg4,
                                            .container = osp::av::VideoContainer::ThreeGp,
                                            .withAudio = clip.sound.has_value(),
                                            .frameRate = clip.fps,
                                            .keyFrameQuality = kKeyFrameQuality,
                                            .motionQuality = kMotionFrameQuality,
                                            .keyFramesOnRequest = true,
                                            .audioBitRate = kAudioBitRate};
  osp::av::VideoWriter writer;
  std::string error;
  check(writer.Open(path, clip.frames.front().width, clip.frames.front().height, options, error), error);
  const std::vector<std::int16_t> sound = clip.sound ? to_samples(clip.sound->samples) : std::vector<std::int16_t>{};
  std::size_t sound_written = 0;
  const std::size_t count = clip.frames.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The sound goes in step with the pictures, so the file interleaves evenly.
    const std::size_t sound_due = std::min(sound.size(), (i + 1) * kSoundRate / static_cast<std::size_t>(clip.fps));
    if (clip.sound && sound_due > sound_written) {
      check(writer.WriteAudio(std::span(sound).subspan(sound_written, sound_due - sound_written), error), error);
      sound_written = sound_due;
    }
    // Computed from the index rather than by adding up a rounded frame length. At 30 fps picture 1
    // is at 33333333 ns and picture 3 at exactly 100000000.
    const auto pts = std::chrono::nanoseconds(static_cast<std::int64_t>(i) * 1'000'000'000 / clip.fps);
    // The last frame is a key frame too, so that it is as sharp as the first.
    const bool ok = i + 1 == count ? writer.WriteKeyFrame(clip.frames[i], pts, error)
                                   : writer.WriteFrame(clip.frames[i], pts, error);
    check(ok, error);
  }
  // Sound that outlasts the pictures is written here. With 10 frames at 10 fps and 50000 samples,
  // the loop writes 48000 and this line the other 2000.
  if (sound_written < sound.size()) check(writer.WriteAudio(std::span(sound).subspan(sound_written), error), error);
  // The result of closing is checked as well, so an error while finishing the file is not lost.
  check(writer.Close(error), error);
}

MediaSummary read_media(const std::filesystem::path& path) {
  osp::av::ClipDecoder decoder;
  std::string error;
  check(decoder.Open(path, error), error);
  const osp::av::ClipFormat format = decoder.Format();
  MediaSummary summary;
  summary.container = format.container;
  summary.brand = format.brand;
  summary.duration = std::chrono::duration<double>(decoder.Duration()).count();
  if (!format.audioCodec.empty()) {
    summary.audio = AudioSummary{format.audioCodec, format.audioChannels, format.audioRate};
  }
  VideoSummary video;
  video.codec = format.videoCodec;
  video.width = decoder.Width();
  video.height = decoder.Height();
  const double frame = std::chrono::duration<double>(decoder.FrameDuration()).count();
  // A frame length of 40 ms gives 25 fps; an unknown length of zero gives 0 instead of a division
  // by zero.
  video.fps = frame > 0 ? 1 / frame : 0;
  osp::av::ClipItem item;
  for (;;) {
    const osp::av::ClipDecoder::Status status = decoder.Next(item, error);
    if (status == osp::av::ClipDecoder::Status::End) break;
    check(status == osp::av::ClipDecoder::Status::Ok, error);
    // Items that are not pictures are skipped, but they still have to be read to reach the end.
    if (const auto* picture = std::get_if<osp::av::VideoFrame>(&item)) {
      video.last = picture->picture.Pixels();
      // The first picture is copied once; last is replaced with each frame, so both are equal in a
      // clip of one frame.
      if (video.frame_count++ == 0) video.first = video.last;
    }
  }
  summary.video = std::move(video);
  return summary;
}

}  // namespace mimlow::art
