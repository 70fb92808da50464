#pragma once
// Decoding the app's animation clips (MPEG-4 Visual or H.264 video with
// optional AAC audio in 3GP/MP4, or anything else FFmpeg opens) into RGBA
// frames and 48 kHz mono audio blocks, in file order, with looping support.
// One decoder serves one thread at a time; separate decoders run in parallel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "av/Picture.h"

namespace osp::av {

// Times count from the clip's first picture, which is at 0.
struct VideoFrame {
  std::chrono::nanoseconds pts{0};
  Picture picture;  // at the clip's own size
};

struct AudioBlock {
  std::chrono::nanoseconds pts{0};
  std::vector<std::int16_t> samples;  // mono, signed 16-bit, ClipDecoder::kAudioRate Hz
};

using ClipItem = std::variant<VideoFrame, AudioBlock>;

// What a clip's file says about itself, for checking files made elsewhere.
struct ClipFormat {
  std::string container;  // FFmpeg's name of the file format
  std::string brand;      // an ISO media file's major brand; empty otherwise
  std::string videoCodec;
  std::string audioCodec;  // empty without a sound track the decoder plays
  int audioChannels = 0;
  int audioRate = 0;  // as stored, before conversion to kAudioRate
};

class ClipDecoder {
 public:
  static constexpr int kAudioRate = 48000;
  enum class Status { Ok, End, Error };

  ClipDecoder();
  ~ClipDecoder();
  ClipDecoder(ClipDecoder&&) noexcept;
  ClipDecoder& operator=(ClipDecoder&&) noexcept;

  // Fails (false and a message) for a missing, empty or unreadable file, a
  // file without video, and a clip whose first picture cannot be decoded:
  // that picture is decoded here and handed out by the first Next.
  bool Open(const std::filesystem::path& path, std::string& error);
  // The same from bytes in memory; the decoder keeps its own copy.
  bool OpenBytes(std::vector<std::uint8_t> bytes, std::string& error);

  int Width() const;
  int Height() const;
  // From the stream's average frame rate; zero when the clip does not say.
  std::chrono::nanoseconds FrameDuration() const;
  std::chrono::nanoseconds Duration() const;
  bool HasAudio() const;
  // Empty when not open.
  ClipFormat Format() const;

  // Ok with the next frame or audio block; End after the last one; Error
  // with a message when the data turns out damaged or truncated part-way
  // (then every further call fails too, until Rewind or Open).
  Status Next(ClipItem& out, std::string& error);

  // Goes back to the start, so that the clip plays again exactly as before:
  // the clip is read afresh with new decoders (for a file, it must still be
  // there), and its first picture is decoded before this returns.
  bool Rewind(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace osp::av
