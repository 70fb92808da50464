/*
 * Writes interleaved 16-bit samples to a WAV file through FFmpeg's muxer, without an encoder.
 * Write turns samples into little-endian bytes in a buffer, and Flush sends the buffer as one
 * packet when it is full or when Close asks. Write returns nothing: the first failure is kept in
 * State, Failed reveals it early, and Close reports it. Close commits the file only if no step
 * failed.
 */
#include "av/WavWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FfmpegError.h"
#include "FfmpegHandles.h"
#include "av/AtomicFile.h"
#include "av/DisplayName.h"

namespace osp::av {
namespace {

constexpr std::size_t kPacketBytes = 64 * 1024;

}  // namespace

struct WavWriter::State {
  std::string name;
  TemporaryFile file;
  OutputFormatPtr format;
  PacketPtr packet = MakePacket();
  std::vector<std::uint8_t> buffer;
  std::uint64_t samplesWritten = 0;
  std::int64_t framesMuxed = 0;
  int channels = 0;
  std::string failure;

  ~State() {
    if (format && format->pb) avio_closep(&format->pb);
  }
  bool Fail(const std::string& message) {
    if (failure.empty()) failure = "cannot write " + name + ": " + message;
    return false;
  }
  bool Flush();
};

bool WavWriter::State::Flush() {
  if (buffer.empty()) return true;
  if (av_new_packet(packet.get(), static_cast<int>(buffer.size())) < 0) return Fail("out of memory");
  std::memcpy(packet->data, buffer.data(), buffer.size());
  // A frame is one sample per channel: a full stereo buffer of 65536 bytes holds 65536 / (2 * 2) =
  // 16384 frames. This divides by channels, so Open must have set it.
  const std::int64_t frames = static_cast<std::int64_t>(buffer.size()) / (2 * channels);
  packet->stream_index = 0;
  packet->pts = packet->dts = framesMuxed;
  packet->duration = frames;
  framesMuxed += frames;
  buffer.clear();
  const int ret = av_write_frame(format.get(), packet.get());
  // av_write_frame does not take over the packet, so its buffer is released here.
  av_packet_unref(packet.get());
  if (ret < 0) return Fail(ErrorText(ret));
  // Output is buffered, so a failed write to disk can show up in pb and not in ret.
  if (format->pb->error < 0) return Fail(ErrorText(format->pb->error));
  return true;
}

WavWriter::WavWriter() = default;
WavWriter::~WavWriter() = default;  // an unclosed TemporaryFile removes itself

bool WavWriter::Failed() const { return state_ && !state_->failure.empty(); }

// Fills a local State and hands it to state_ only after the header is written; a failed Open
// leaves the writer closed, and an earlier unclosed recording is dropped.
bool WavWriter::Open(const std::filesystem::path& path, int sampleRate, int channels,
                     std::string& error) {
  SilenceFfmpegLog();
  state_.reset();
  auto state = std::make_unique<State>();
  state->name = DisplayName(path);
  auto fail = [&](const std::string& message) {
    error = "cannot write " + state->name + ": " + message;
    return false;
  };
  if (sampleRate < 1 || sampleRate > 384000 || channels < 1 || channels > 8)
    return fail("unsupported format (" + std::to_string(sampleRate) + " Hz, " + std::to_string(channels) +
                " channels)");
  if (!state->packet) return fail("out of memory");
  if (!state->file.Create(path, error)) return false;

  // The file: prefix keeps FFmpeg from reading a protocol into a path with a colon.
  const std::string url = "file:" + state->file.Path().string();
  AVFormatContext* raw = nullptr;
  int ret = avformat_alloc_output_context2(&raw, nullptr, "wav", url.c_str());
  if (ret < 0 || !raw) return fail("cannot set up the WAV writer (" + ErrorText(ret) + ")");
  state->format.reset(raw);
  // Bit-exact: no encoder tag, so the same samples always give the same bytes.
  state->format->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* stream = avformat_new_stream(state->format.get(), nullptr);
  if (!stream) return fail("out of memory");
  AVCodecParameters* par = stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_AUDIO;
  par->codec_id = AV_CODEC_ID_PCM_S16LE;
  par->sample_rate = sampleRate;
  av_channel_layout_default(&par->ch_layout, channels);
  par->bits_per_coded_sample = 16;
  par->block_align = 2 * channels;
  par->bit_rate = static_cast<std::int64_t>(sampleRate) * channels * 16;
  stream->time_base = {1, sampleRate};

  ret = avio_open2(&state->format->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
  if (ret < 0) return fail(ErrorText(ret));
  AVDictionary* options = nullptr;
  // Lets the muxer switch to RF64 when the data outgrows the 32-bit sizes of a plain WAV header.
  av_dict_set(&options, "rf64", "auto", 0);
  ret = avformat_write_header(state->format.get(), &options);
  av_dict_free(&options);
  if (ret < 0) return fail("cannot write the header (" + ErrorText(ret) + ")");
  state->channels = channels;
  state->buffer.reserve(kPacketBytes);
  state_ = std::move(state);
  return true;
}

void WavWriter::Write(std::span<const std::int16_t> interleaved) {
  if (!state_ || !state_->failure.empty()) return;
  State& s = *state_;
  s.samplesWritten += interleaved.size();
  while (!interleaved.empty()) {
    // A full buffer is flushed at the end of each pass, so room is at least 1 here. Starting from
    // an empty buffer, 40000 samples go as 32768, then 7232 that wait for the next call.
    const std::size_t room = (kPacketBytes - s.buffer.size()) / 2;
    const std::size_t n = std::min(room, interleaved.size());
    const std::size_t at = s.buffer.size();
    s.buffer.resize(at + 2 * n);
    std::uint8_t* out = s.buffer.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
      // -2 becomes 0xFFFE and is stored as FE FF, whatever the host's byte order.
      const auto bits = static_cast<std::uint16_t>(interleaved[i]);
      out[2 * i] = static_cast<std::uint8_t>(bits);
      out[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    interleaved = interleaved.subspan(n);
    if (s.buffer.size() >= kPacketBytes && !s.Flush()) return;
  }
}

bool WavWriter::Close(std::string& error) {
  if (!state_) {
    error = "the WAV writer is not open";
    return false;
  }
  std::unique_ptr<State> state = std::move(state_);
  State& s = *state;
  // Five samples in stereo leave 5 % 2 = 1 over, which fails the file.
  if (s.failure.empty() && s.samplesWritten % static_cast<std::uint64_t>(s.channels) != 0)
    s.Fail("the samples end part-way through a frame");
  if (s.failure.empty() && s.Flush()) {
    int ret = av_write_trailer(s.format.get());
    // Closing writes out what is still buffered, and has to succeed before Commit.
    if (ret >= 0) ret = avio_closep(&s.format->pb);
    if (ret < 0) s.Fail(ErrorText(ret));
  }
  if (!s.failure.empty()) {
    error = s.failure;
    return false;
  }
  return s.file.Commit(error);
}

}  // namespace osp::av
