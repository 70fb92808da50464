// Writes the small seed files the fuzz targets start from, with the media
// layer's own writers: tiny clips, sounds and pictures that each reach deep
// into their decoder in a few hundred bytes to a few kilobytes.
// Usage: fuzz_seed_maker OUTPUT_DIR (makes clip/, audio/ and picture/ in it).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "av/Image.h"
#include "av/JpegEncoder.h"
#include "av/PngWriter.h"
#include "av/VideoWriter.h"
#include "av/WavWriter.h"

namespace fs = std::filesystem;
using osp::av::Image;

namespace {

// Samples are interleaved by channel, and each channel has its own multiple of hz: with 440 and
// six channels they run from 440 to 2640 Hz. The count is per channel, so 100 samples of six
// channels make 600 values.
std::vector<std::int16_t> Tone(int samples, int channels, int hz, int rate) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < samples; ++i)
    for (int c = 0; c < channels; ++c)
      out.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * (c + 1) * i / rate)));
  return out;
}

Image Pattern(int width, int height, int frame) {
  Image image = Image::Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      // The casts wrap modulo 256: at x = 31 in frame 1, red is 248 + 40 = 288, stored as 32. The
      // frame number changes only red, which is enough to make successive frames differ.
      p[0] = static_cast<std::uint8_t>(x * 8 + frame * 40);
      p[1] = static_cast<std::uint8_t>(y * 8);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 16);
      p[3] = static_cast<std::uint8_t>(255 - x * 4);
    }
  return image;
}

bool Clip(const fs::path& path, int width, int height, int frames,
          osp::av::VideoWriterOptions options, std::string& error) {
  osp::av::VideoWriter writer;
  if (!writer.Open(path, width, height, options, error)) return false;
  // Frames are 40 ms apart, so three of them start at 0, 40 and 80 ms.
  for (int i = 0; i < frames; ++i)
    if (!writer.WriteFrame(Pattern(width, height, i), std::chrono::milliseconds(i * 40), error))
      return false;
  if (options.withAudio) {
    // Two frames get 3840 mono samples, written after all the pictures and before Close.
    auto tone = Tone(frames * 1920, 1, 440, osp::av::VideoWriter::kAudioRate);
    if (!writer.WriteAudio(tone, error)) return false;
  }
  return writer.Close(error);
}

bool Wav(const fs::path& path, int rate, int channels, int samples, std::string& error) {
  osp::av::WavWriter writer;
  if (!writer.Open(path, rate, channels, error)) return false;
  writer.Write(Tone(samples, channels, 440, rate));
  return writer.Close(error);
}

bool Bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a write error while it can still be reported; the destructor would
  // drop it. A failed open also ends up here, since the stream stays in its failed state.
  if (!out.flush()) error = "cannot write " + path.string();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  // The folders must exist before the files in them are opened; ones left from an earlier run are
  // no error.
  for (const char* dir : {"clip", "audio", "picture"}) fs::create_directories(out / dir);

  using osp::av::VideoCodec;
  using osp::av::VideoContainer;
  std::string error;
  // The chain stops at the first failure, so error keeps that message for the report below. Files
  // already written stay. The clip under audio/ uses the same arguments as clip/mpeg4-sound.3gp,
  // giving the audio seeds a 3GP container beside the WAV files.
  bool ok = Clip(out / "clip/mpeg4.3gp", 32, 24, 3,
                 {VideoCodec::Mpeg4, VideoContainer::ThreeGp, false}, error) &&
            Clip(out / "clip/mpeg4-sound.3gp", 16, 16, 2,
                 {VideoCodec::Mpeg4, VideoContainer::ThreeGp, true}, error) &&
            Clip(out / "clip/h264.mp4", 32, 24, 3, {VideoCodec::H264, VideoContainer::Mp4, false},
                 error) &&
            Clip(out / "clip/h264-sound.mp4", 16, 16, 2,
                 {VideoCodec::H264, VideoContainer::Mp4, true}, error) &&
            Clip(out / "audio/aac-in-clip.3gp", 16, 16, 2,
                 {VideoCodec::Mpeg4, VideoContainer::ThreeGp, true}, error) &&
            Wav(out / "audio/mono-32k.wav", 32000, 1, 800, error) &&
            Wav(out / "audio/stereo-8k.wav", 8000, 2, 200, error) &&
            Wav(out / "audio/six-channel-48k.wav", 48000, 6, 100, error);
  if (ok) {
    // The encoder's result is tested before it is dereferenced, as a failed encode has no bytes to
    // write.
    auto jpeg = osp::av::EncodeJpeg(Pattern(24, 16, 0), 4, error);
    ok = jpeg && Bytes(out / "picture/small.jpg", *jpeg, error);
  }
  // Skipped after a JPEG failure, so that its message is not overwritten.
  if (ok) {
    auto png = osp::av::EncodePng(Pattern(16, 12, 1), error);
    ok = png && Bytes(out / "picture/small.png", *png, error);
  }
  if (!ok) {
    std::fprintf(stderr, "fuzz_seed_maker: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
