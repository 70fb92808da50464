#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rgb_image.h"

namespace mimlow::art {

class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MonoSound {
  int sample_rate = 48000;
  std::vector<float> samples;  // -1 .. 1
};

struct Clip {
  int fps = 20;
  std::vector<RgbImage> frames;  // all the same size
  std::optional<MonoSound> sound;
};

// Encoders run single-threaded with bit-exact flags, so the same input gives
// the same bytes. Both write through a temporary file; throw MediaError.
void write_jpeg(const RgbImage& image, const std::filesystem::path& path);
void write_clip(const Clip& clip, const std::filesystem::path& path);

struct VideoSummary {
  std::string codec;
  int width = 0;
  int height = 0;
  double fps = 0;
  int frame_count = 0;
  RgbImage first;
  RgbImage last;
};

struct AudioSummary {
  std::string codec;
  int channels = 0;
  int sample_rate = 0;
};

struct MediaSummary {
  std::string container;    // the demuxer's name
  std::string brand;        // major brand of an ISO file, if any
  double duration = 0;      // seconds
  std::optional<VideoSummary> video;
  std::optional<AudioSummary> audio;
};

// Silences FFmpeg's own log; the tool reports failures itself.
void quiet_media_library();

// Opens and fully decodes a file; throws MediaError when it cannot.
MediaSummary read_media(const std::filesystem::path& path);

}  // namespace mimlow::art
