#pragma once
// Encoding RGBA frames at increasing times (variable frame rate on a
// millisecond time base, or a constant one) into an MP4 or 3GP file,
// optionally with a mono 48 kHz AAC sound track. The file appears under its
// name only after a successful Close, unless it is written live; the same
// input always gives the same bytes. One writer serves one thread at a time;
// separate writers run in parallel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "av/Image.h"

namespace osp::av {

enum class VideoCodec {
  H264,   // libx264 where FFmpeg has it, MPEG-4 Visual otherwise
  Mpeg4,  // MPEG-4 Visual, as the app's own clips use
};

enum class VideoContainer { Mp4, ThreeGp };

struct VideoWriterOptions {
  VideoCodec codec = VideoCodec::H264;
  VideoContainer container = VideoContainer::Mp4;
  bool withAudio = false;  // adds a track fed by WriteAudio
  // Frames a second of a constant-rate clip, whose frame times are rounded
  // to the nearest frame; 0 times frames to the millisecond.
  int frameRate = 0;
  // For MPEG-4 Visual: fixed quantisers, 1 (best) to 31 (smallest), for
  // key frames and for the frames between them (0 keeps the writer's own),
  // and key frames only where asked for (the first frame, WriteKeyFrame)
  // rather than at the encoder's interval and changes of scene.
  int keyFrameQuality = 0;
  int motionQuality = 0;
  bool keyFramesOnRequest = false;
  int audioBitRate = 0;  // bits a second; 0 keeps the writer's own
  // The AAC encoder's fast coder, a fraction of the time of its default
  // search for the best quantisers: for recordings made as the run goes.
  bool quickSound = false;
  // Encodes and writes on threads of its own (one converting the pictures,
  // one encoding them, one for the sound), so that a call only hands over
  // its picture or samples, waiting when many are queued already. The file has the same bytes as
  // without; a failure shows at a later call or at Close.
  bool inBackground = false;
  // MP4 only: the file is made at its own name (which must be free) and
  // written as it goes, in fragments of about a second, each opened by a
  // key frame, so that whatever ends the writer (a crash, a kill) leaves a
  // file that plays up to its last whole fragment. A write that fails cuts
  // the file back to that; a file left with no fragment at all goes.
  bool live = false;
};

class VideoWriter {
 public:
  static constexpr int kAudioRate = 48000;

  VideoWriter();
  ~VideoWriter();  // without Close, removes the unfinished file (a live one stays)
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // width and height must be even (4:2:0 video) and at most 4096.
  bool Open(const std::filesystem::path& path, int width, int height, std::string& error);
  bool Open(const std::filesystem::path& path, int width, int height,
            const VideoWriterOptions& options, std::string& error);

  // pts is the frame's time from the start; each must be at least 1 ms
  // after the one before. The picture must have the size given to Open.
  bool WriteFrame(const Image& rgba, std::chrono::nanoseconds pts, std::string& error);
  // The same for a picture that stays as it is while the writer holds it: a
  // background writer keeps it rather than a copy.
  bool WriteFrame(std::shared_ptr<const Image> rgba, std::chrono::nanoseconds pts, std::string& error);
  // The same, as a key frame: it stands alone, sharp at the key quality.
  bool WriteKeyFrame(const Image& rgba, std::chrono::nanoseconds pts, std::string& error);

  // Appends mono samples at kAudioRate to the sound track, which starts at 0.
  bool WriteAudio(std::span<const std::int16_t> samples, std::string& error);

  bool Close(std::string& error);

  // The FFmpeg encoder in use ("libx264", "mpeg4"), empty when not open.
  std::string EncoderName() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace osp::av
