#pragma once
// Writing 16-bit PCM WAV files through FFmpeg's WAV muxer. A file that grows
// past the 4 GiB a RIFF header can describe becomes RF64, so a long recording
// is kept whole. The samples go to a temporary file; Close completes the
// header and puts the file in place. Destroying an unclosed writer leaves
// nothing behind. One writer serves one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace osp::av {

class WavWriter {
 public:
  WavWriter();
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // sampleRate 1 to 384000, channels 1 to 8.
  bool Open(const std::filesystem::path& path, int sampleRate, int channels, std::string& error);
  // Samples interleaved by channel. A failure here is kept and reported by
  // Close; Failed() tells of it at once.
  void Write(std::span<const std::int16_t> interleaved);
  bool Close(std::string& error);

  bool isOpen() const { return state_ != nullptr; }
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace osp::av
