#pragma once
// Writing 16-bit PCM WAV files (little-endian RIFF WAVE). The samples go to
// a temporary file beside the target; Close fills in the header sizes and
// renames it into place. Destroying an unclosed writer leaves nothing behind.
// One writer serves one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace osp::av {

class TemporaryFile;

class WavWriter {
 public:
  WavWriter();
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // sampleRate 1 to 384000, channels 1 to 8.
  bool Open(const std::filesystem::path& path, int sampleRate, int channels, std::string& error);
  // Samples interleaved by channel. A failure here is kept and reported by Close.
  void Write(std::span<const std::int16_t> interleaved);
  bool Close(std::string& error);

  bool isOpen() const { return open_; }

 private:
  bool FlushBuffer();

  std::unique_ptr<TemporaryFile> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t samplesWritten_ = 0;
  int sampleRate_ = 0;
  int channels_ = 0;
  bool open_ = false;
  std::string pendingError_;
};

}  // namespace osp::av
