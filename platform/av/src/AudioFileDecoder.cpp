#include "av/AudioFileDecoder.h"

#include "AudioConverter.h"
#include "FfmpegError.h"
#include "MediaInput.h"
#include "StreamDecoder.h"

namespace osp::av {
namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

class AudioFileReader {
 public:
  AudioFileReader(MediaInput& input, int sampleRate, int maxSeconds)
      : input_(input),
        name_(input.name()),
        converter_(AV_SAMPLE_FMT_U8, sampleRate),
        maxSeconds_(maxSeconds),
        maxSamples_(static_cast<std::size_t>(sampleRate) * static_cast<std::size_t>(maxSeconds)) {}

  std::optional<std::vector<std::uint8_t>> Read(std::string& error) {
    AVFormatContext* format = input_.format();
    index_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index_ < 0) {
      error = name_ + " holds no audio";
      return std::nullopt;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (static_cast<int>(i) != index_) format->streams[i]->discard = AVDISCARD_ALL;
    if (format->duration != AV_NOPTS_VALUE &&
        format->duration / AV_TIME_BASE > maxSeconds_) {
      error = TooLong();
      return std::nullopt;
    }
    const AVCodecID codecId = format->streams[index_]->codecpar->codec_id;
    const bool rawPcm = codecId >= AV_CODEC_ID_FIRST_AUDIO && codecId < AV_CODEC_ID_ADPCM_IMA_QT;
    decoder_ = OpenStreamDecoder(format->streams[index_], name_, error);
    if (!decoder_) return std::nullopt;
    packet_ = MakePacket();
    frame_ = MakeFrame();
    if (!packet_ || !frame_) {
      error = name_ + ": out of memory";
      return std::nullopt;
    }
    std::int64_t packets = 0;
    for (;;) {
      int ret = av_read_frame(format, packet_.get());
      if (ret == AVERROR_EOF) {
        // Containers with an index know how many packets there should be.
        const std::int64_t expected = format->streams[index_]->nb_frames;
        if (expected > 0 && packets < expected) {
          error = name_ + ": the sound is truncated";
          return std::nullopt;
        }
        break;
      }
      if (ret < 0) {
        error = name_ + ": cannot read the audio (" + ErrorText(ret) + ")";
        return std::nullopt;
      }
      if (packet_->stream_index != index_) {
        av_packet_unref(packet_.get());
        continue;
      }
      if ((packet_->flags & AV_PKT_FLAG_CORRUPT) && !rawPcm) {
        // Decoders conceal damage quietly; we would rather say so. Raw PCM
        // is exempt: a short last read only ends the sound (streamed WAV
        // files never state their true length).
        error = avio_feof(format->pb) ? name_ + ": the sound is truncated"
                                      : name_ + ": the sound data is damaged";
        return std::nullopt;
      }
      ++packets;
      ret = avcodec_send_packet(decoder_.get(), packet_.get());
      av_packet_unref(packet_.get());
      if (ret < 0) {
        error = name_ + ": cannot decode the audio (" + ErrorText(ret) + ")";
        return std::nullopt;
      }
      if (!ReceiveFrames(error)) return std::nullopt;
    }
    avcodec_send_packet(decoder_.get(), nullptr);
    if (!ReceiveFrames(error)) return std::nullopt;
    if (!converter_.Flush(samples_, error)) {
      error = name_ + ": " + error;
      return std::nullopt;
    }
    if (samples_.size() > maxSamples_) {
      error = TooLong();
      return std::nullopt;
    }
    return std::move(samples_);
  }

 private:
  bool ReceiveFrames(std::string& error) {
    for (;;) {
      int ret = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
      if (ret < 0) {
        error = name_ + ": cannot decode the audio (" + ErrorText(ret) + ")";
        return false;
      }
      bool converted = converter_.Convert(*frame_, samples_, error);
      av_frame_unref(frame_.get());
      if (!converted) {
        error = name_ + ": " + error;
        return false;
      }
      if (samples_.size() > maxSamples_) {
        error = TooLong();
        return false;
      }
    }
  }

  std::string TooLong() const {
    const bool minutes = maxSeconds_ % 60 == 0;
    const int count = minutes ? maxSeconds_ / 60 : maxSeconds_;
    return name_ + " is longer than " + std::to_string(count) + (minutes ? " minute" : " second") +
           (count == 1 ? "" : "s") + " of sound";
  }

  MediaInput& input_;
  std::string name_;
  AudioConverter converter_;
  int maxSeconds_;
  std::size_t maxSamples_;
  int index_ = -1;
  CodecContextPtr decoder_;
  PacketPtr packet_;
  FramePtr frame_;
  std::vector<std::uint8_t> samples_;
};

bool RateAllowed(int sampleRate, std::string& error) {
  if (sampleRate >= kMinRate && sampleRate <= kMaxRate) return true;
  error = "sample rate " + std::to_string(sampleRate) + " is out of range";
  return false;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeAudioFileU8Mono(const std::filesystem::path& path,
                                                               int sampleRate, std::string& error,
                                                               int maxSeconds) {
  if (!RateAllowed(sampleRate, error)) return std::nullopt;
  MediaInput input;
  if (!input.OpenFile(path, error)) return std::nullopt;
  return AudioFileReader(input, sampleRate, maxSeconds).Read(error);
}

std::optional<std::vector<std::uint8_t>> DecodeAudioBytesU8Mono(std::span<const std::uint8_t> bytes,
                                                                int sampleRate, std::string& error,
                                                                int maxSeconds) {
  if (!RateAllowed(sampleRate, error)) return std::nullopt;
  MediaInput input;
  if (!input.OpenBytes(bytes, error)) return std::nullopt;
  return AudioFileReader(input, sampleRate, maxSeconds).Read(error);
}

}  // namespace osp::av
