#include "av/WavWriter.h"

#include <algorithm>
#include <array>

#include "AtomicFile.h"

namespace osp::av {
namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kBufferBytes = 64 * 1024;
// RIFF sizes are 32-bit; the RIFF size counts everything after its own field.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderSize - 8);

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

std::array<std::uint8_t, kHeaderSize> MakeHeader(int sampleRate, int channels,
                                                 std::uint32_t dataBytes) {
  std::array<std::uint8_t, kHeaderSize> h{};
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels) * 2;
  std::copy_n("RIFF", 4, h.begin());
  Put32(&h[4], static_cast<std::uint32_t>(kHeaderSize - 8) + dataBytes);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  Put32(&h[16], 16);  // size of the fmt chunk
  Put16(&h[20], 1);   // PCM
  Put16(&h[22], static_cast<std::uint32_t>(channels));
  Put32(&h[24], static_cast<std::uint32_t>(sampleRate));
  Put32(&h[28], static_cast<std::uint32_t>(sampleRate) * blockAlign);
  Put16(&h[32], blockAlign);
  Put16(&h[34], 16);  // bits per sample
  std::copy_n("data", 4, h.begin() + 36);
  Put32(&h[40], dataBytes);
  return h;
}

}  // namespace

WavWriter::WavWriter() = default;
WavWriter::~WavWriter() = default;  // an unclosed TemporaryFile removes itself

bool WavWriter::Open(const std::filesystem::path& path, int sampleRate, int channels,
                     std::string& error) {
  file_.reset();
  open_ = false;
  if (sampleRate < 1 || sampleRate > 384000 || channels < 1 || channels > 8) {
    error = "cannot write " + path.string() + ": unsupported format (" +
            std::to_string(sampleRate) + " Hz, " + std::to_string(channels) + " channels)";
    return false;
  }
  auto file = std::make_unique<TemporaryFile>();
  // The header is written with zero sizes now and completed by Close.
  auto header = MakeHeader(sampleRate, channels, 0);
  if (!file->Create(path, error) || !file->Write(header, error)) return false;
  file_ = std::move(file);
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  samplesWritten_ = 0;
  sampleRate_ = sampleRate;
  channels_ = channels;
  pendingError_.clear();
  open_ = true;
  return true;
}

void WavWriter::Write(std::span<const std::int16_t> interleaved) {
  if (!open_ || !pendingError_.empty()) return;
  if ((samplesWritten_ + interleaved.size()) * 2 > kMaxDataBytes) {
    pendingError_ = "cannot write " + file_->target().string() + ": too long for a WAV file";
    return;
  }
  for (std::int16_t sample : interleaved) {
    auto bits = static_cast<std::uint16_t>(sample);
    buffer_.push_back(static_cast<std::uint8_t>(bits));
    buffer_.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (buffer_.size() >= kBufferBytes && !FlushBuffer()) return;
  }
  samplesWritten_ += interleaved.size();
}

bool WavWriter::FlushBuffer() {
  std::string error;
  if (!file_->Write(buffer_, error)) {
    pendingError_ = error;
    return false;
  }
  buffer_.clear();
  return true;
}

bool WavWriter::Close(std::string& error) {
  if (!open_) {
    error = "the WAV writer is not open";
    return false;
  }
  open_ = false;
  if (pendingError_.empty() && samplesWritten_ % static_cast<std::uint64_t>(channels_) != 0)
    pendingError_ =
        "cannot write " + file_->target().string() + ": the samples end part-way through a frame";
  if (pendingError_.empty()) FlushBuffer();
  if (!pendingError_.empty()) {
    error = pendingError_;
    file_.reset();
    return false;
  }
  auto header = MakeHeader(sampleRate_, channels_, static_cast<std::uint32_t>(samplesWritten_ * 2));
  bool ok = file_->WriteAt(0, header, error) && file_->Commit(error);
  file_.reset();
  return ok;
}

}  // namespace osp::av
