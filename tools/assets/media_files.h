#pragma once
// The tool's still picture and clips, written and read back through the
// platform's media layer; failures come back as MediaError.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "images.h"

namespace mimlow::art {

class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The media layer's sound tracks run at 48 kHz.
inline constexpr int kSoundRate = 48000;

struct MonoSound {
  int sample_rate = kSoundRate;
  std::vector<float> samples;  // -1 .. 1
};

struct Clip {
  int fps = 20;
  std::vector<Image> frames;  // all the same size
  std::optional<MonoSound> sound;
};

// The same input gives the same bytes. Both write through a temporary
// file, so a failure leaves any earlier file as it was.
void write_jpeg(const Image& image, const std::filesystem::path& path);
void write_clip(const Clip& clip, const std::filesystem::path& path);

struct VideoSummary {
  std::string codec;
  int width = 0;
  int height = 0;
  double fps = 0;
  int frame_count = 0;
  Image first;
  Image last;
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

// Opens and fully decodes a file.
MediaSummary read_media(const std::filesystem::path& path);

}  // namespace mimlow::art
