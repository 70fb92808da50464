/*
 * Decodes the best audio stream of a file or memory buffer into unsigned 8-bit mono samples at a
 * chosen rate, within a limit in seconds. Both entry points go through DecodeMono, which opens the
 * input by a callback so that it can open it again. One AudioFileReader makes one pass: Decode
 * pulls packets, ReceiveFrames takes the decoder's frames, and a sink either measures channel
 * energy or converts and stores samples. Sound with several channels needs the measuring pass
 * first, since its result sets the mixing weights of the second. Afterwards Shortfall compares a
 * WAV header's promise with the bytes present and words a warning.
 */
#include "av/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "AudioConverter.h"
#include "FfmpegError.h"
#include "MediaInput.h"
#include "SoundFormat.h"
#include "StreamDecoder.h"
#include "WavHeader.h"
#include "av/DisplayName.h"

namespace osp::av {
namespace {

// Both bounds are inclusive in RateAllowed: 1000 passes, 999 is refused. A minimum above zero also
// keeps SecondsOf from dividing by zero.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

// Good for a single pass, by either Read or ChannelLevels: the pass runs the input to its end, and
// Read moves the samples out. The MediaInput is held by reference and must outlive the reader.
class AudioFileReader {
 public:
  // The output is one byte a sample, so maxSamples_ is also a limit in bytes: 8000 Hz for 3600 s
  // gives 28,800,000. Both factors are widened before multiplying, because 384000 times 6000 would
  // already overflow an int.
  AudioFileReader(MediaInput& input, int sampleRate, int maxSeconds)
      : input_(input),
        name_(input.name()),
        converter_(AV_SAMPLE_FMT_U8, sampleRate),
        sampleRate_(sampleRate),
        maxSeconds_(maxSeconds),
        maxSamples_(static_cast<std::size_t>(sampleRate) * static_cast<std::size_t>(maxSeconds)) {}

  void SetChannelWeights(std::vector<double> weights) { converter_.SetChannelWeights(std::move(weights)); }

  using FrameSink = std::function<bool(const AVFrame&, std::string&)>;

  // Decodes the whole stream, handing each frame to onFrame.
  bool Decode(const FrameSink& onFrame, std::string& error) {
    // Only the address is kept, so ReceiveFrames may use the sink just while this call runs; a
    // lambda passed by the caller lives exactly that long.
    onFrame_ = &onFrame;
    AVFormatContext* format = input_.format();
    index_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index_ < 0) {
      error = name_ + " holds no audio";
      return false;
    }
    // Lets the demuxer drop packets of the other streams early. The stream_index test in the loop
    // still filters those that arrive anyway.
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (static_cast<int>(i) != index_) format->streams[i]->discard = AVDISCARD_ALL;
    // An early refusal, before any decoding. The division drops fractions, so 60.9 s passes a
    // limit of 60 here and is stopped later by the count of what was really decoded, as is a file
    // with no stated duration.
    if (format->duration != AV_NOPTS_VALUE &&
        format->duration / AV_TIME_BASE > maxSeconds_) {
      error = TooLong();
      return false;
    }
    if (const auto unsupported = UnsupportedSound(*format, *format->streams[index_]->codecpar)) {
      error = name_ + ": " + *unsupported;
      return false;
    }
    const AVCodecID codecId = format->streams[index_]->codecpar->codec_id;
    // FFmpeg numbers its plain PCM codecs from the first audio id up to the first ADPCM one, so
    // this range test covers them all.
    const bool rawPcm = codecId >= AV_CODEC_ID_FIRST_AUDIO && codecId < AV_CODEC_ID_ADPCM_IMA_QT;
    decoder_ = OpenStreamDecoder(format->streams[index_], name_, error);
    if (!decoder_) return false;
    packet_ = MakePacket();
    frame_ = MakeFrame();
    if (!packet_ || !frame_) {
      error = name_ + ": out of memory";
      return false;
    }
    std::int64_t packets = 0;
    for (;;) {
      int ret = av_read_frame(format, packet_.get());
      if (ret == AVERROR_EOF) {
        // Containers with an index know how many packets there should be.
        const std::int64_t expected = format->streams[index_]->nb_frames;
        // Zero means the container states no count, and then the end of the input is accepted as
        // it is. With 100 stated and 97 read, the sound is refused as truncated.
        if (expected > 0 && packets < expected) {
          error = name_ + ": the sound is truncated";
          return false;
        }
        break;
      }
      if (ret < 0) {
        error = name_ + ": cannot read the audio (" + ErrorText(ret) + ")";
        return false;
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
        return false;
      }
      ++packets;
      // ReceiveFrames empties the decoder after each packet, so it has room for the next one, and
      // a negative result here can be treated as a real failure.
      ret = avcodec_send_packet(decoder_.get(), packet_.get());
      av_packet_unref(packet_.get());
      if (ret < 0) {
        error = name_ + ": cannot decode the audio (" + ErrorText(ret) + ")";
        return false;
      }
      if (!ReceiveFrames(error)) return false;
    }
    // A null packet tells the decoder that no more input comes. Without it, frames it holds back
    // for delay would be lost from the end of the sound.
    avcodec_send_packet(decoder_.get(), nullptr);
    return ReceiveFrames(error);
  }

  std::optional<std::vector<std::uint8_t>> Read(std::string& error) {
    // A stated length sizes the samples once, instead of copying an hour of
    // them as they grow; a wrong one costs only untouched pages.
    const std::int64_t duration = input_.format()->duration;
    // An unknown duration is negative and skips this. The extra second covers the dropped
    // fraction: 90.5 s at 8000 Hz reserves 91 * 8000 = 728,000 bytes, never more than maxSamples_.
    if (duration > 0 && duration / AV_TIME_BASE <= maxSeconds_) {
      samples_.reserve(std::min(maxSamples_, static_cast<std::size_t>((duration / AV_TIME_BASE + 1) * sampleRate_)));
    }
    if (!Decode([&](const AVFrame& frame, std::string& why) { return Convert(frame, why); }, error))
      return std::nullopt;
    // The resampler still holds a tail after the last frame. It must be fetched after Decode, and
    // as it adds samples, the limit is checked once more below.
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

  // How loud each channel is over the whole file, for mixing them into one
  // that keeps the level of whichever channels carry the sound. Empty for a
  // file of one channel, which needs no mix.
  std::optional<std::vector<double>> ChannelLevels(std::string& error) {
    std::vector<double> energy;
    SwrPtr toFloat;
    AVChannelLayout layout{};
    int format = -1;
    int rate = 0;
    std::vector<float> planes;
    double seconds = 0;
    const bool ok = Decode(
        [&](const AVFrame& frame, std::string& why) {
          const int channels = frame.ch_layout.nb_channels;
          if (channels <= 1) return true;
          // The resampler is built at the first frame and again whenever format, rate or layout
          // changes. Rate and layout are the same on both sides, so only the sample format
          // changes, to planar float, which puts every input format on one scale.
          if (!toFloat || frame.format != format || frame.sample_rate != rate ||
              av_channel_layout_compare(&frame.ch_layout, &layout) != 0) {
            av_channel_layout_uninit(&layout);
            if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) return Fail("out of memory", why);
            format = frame.format;
            rate = frame.sample_rate;
            SwrContext* raw = nullptr;
            int ret = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                          static_cast<AVSampleFormat>(format), rate, 0, nullptr);
            // Ownership is taken before ret is looked at, so a failed setup is freed too.
            toFloat.reset(raw);
            if (ret >= 0) ret = swr_init(toFloat.get());
            if (ret < 0) return Fail("cannot measure the channels (" + ErrorText(ret) + ")", why);
            // A new format or rate keeps the sums so far; a new channel count starts them again
            // from zero.
            if (energy.size() != static_cast<std::size_t>(channels)) energy.assign(channels, 0.0);
          }
          seconds += static_cast<double>(frame.nb_samples) / rate;
          // This pass stores no samples for maxSamples_ to limit, so it adds up playing time
          // instead.
          if (seconds > maxSeconds_) {
            why = TooLong();
            return false;
          }
          // One buffer holds the channels one after another: with 1024 samples a frame, channel 1
          // starts at index 1024.
          planes.resize(static_cast<std::size_t>(channels) * frame.nb_samples);
          std::vector<std::uint8_t*> out(channels);
          for (int c = 0; c < channels; ++c)
            out[c] = reinterpret_cast<std::uint8_t*>(planes.data() + static_cast<std::size_t>(c) * frame.nb_samples);
          const int n = swr_convert(toFloat.get(), out.data(), frame.nb_samples,
                                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
          if (n < 0) return Fail("cannot measure the channels (" + ErrorText(n) + ")", why);
          for (int c = 0; c < channels; ++c) {
            const float* p = planes.data() + static_cast<std::size_t>(c) * frame.nb_samples;
            // Sums of squares, so that positive and negative swings do not cancel; MixWeights
            // takes the root.
            for (int i = 0; i < n; ++i) energy[c] += static_cast<double>(p[i]) * p[i];
          }
          return true;
        },
        error);
    av_channel_layout_uninit(&layout);
    if (!ok) return std::nullopt;
    return energy;
  }

 private:
  // Hands over frames until the decoder wants more input or is fully drained; both count as
  // success. The frame is released even when the sink fails, and the sink's error is passed on.
  bool ReceiveFrames(std::string& error) {
    for (;;) {
      int ret = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
      if (ret < 0) {
        error = name_ + ": cannot decode the audio (" + ErrorText(ret) + ")";
        return false;
      }
      const bool ok = (*onFrame_)(*frame_, error);
      av_frame_unref(frame_.get());
      if (!ok) return false;
    }
  }

  // Checking after each frame ends an overlong file soon after it passes the limit, rather than
  // after decoding all of it.
  bool Convert(const AVFrame& frame, std::string& error) {
    // Message and target are the same string here. Fail builds the whole text before assigning it,
    // so the message is not lost.
    if (!converter_.Convert(frame, samples_, error)) return Fail(error, error);
    if (samples_.size() > maxSamples_) {
      error = TooLong();
      return false;
    }
    return true;
  }

  bool Fail(const std::string& message, std::string& error) const {
    error = name_ + ": " + message;
    return false;
  }

  // Whole minutes are named as such: 3600 gives "60 minutes", 60 gives "1 minute", 90 gives "90
  // seconds".
  std::string TooLong() const {
    const bool minutes = maxSeconds_ % 60 == 0;
    const int count = minutes ? maxSeconds_ / 60 : maxSeconds_;
    return name_ + " is longer than " + std::to_string(count) + (minutes ? " minute" : " second") +
           (count == 1 ? "" : "s") + " of sound";
  }

  MediaInput& input_;
  std::string name_;
  AudioConverter converter_;
  int sampleRate_;
  int maxSeconds_;
  std::size_t maxSamples_;
  int index_ = -1;
  CodecContextPtr decoder_;
  PacketPtr packet_;
  FramePtr frame_;
  std::vector<std::uint8_t> samples_;
  const FrameSink* onFrame_ = nullptr;
};

bool RateAllowed(int sampleRate, std::string& error) {
  if (sampleRate >= kMinRate && sampleRate <= kMaxRate) return true;
  error = "sample rate " + std::to_string(sampleRate) + " is out of range";
  return false;
}

// Each channel weighs as much as its share of the sound: a channel alone
// keeps its level (speech in the centre of a 5.1 file), and channels that
// carry the same sound add up to it once. Empty for silence.
std::vector<double> MixWeights(const std::vector<double>& energy) {
  // Energies 900 and 100 have roots 30 and 10, giving weights 0.75 and 0.25. The weights add up to
  // 1, so the mix cannot exceed the loudest input sample. Silence returns early, which avoids
  // dividing by zero.
  double total = 0;
  for (double e : energy) total += std::sqrt(e);
  if (total <= 0) return {};
  std::vector<double> weights;
  for (double e : energy) weights.push_back(std::sqrt(e) / total);
  return weights;
}

// A file of several channels is read twice: once to learn how loud each
// channel is, once to mix them by that.
std::optional<std::vector<std::uint8_t>> DecodeMono(const std::function<bool(MediaInput&, std::string&)>& open,
                                                    int sampleRate, int maxSeconds, std::string& error) {
  if (!RateAllowed(sampleRate, error)) return std::nullopt;
  MediaInput input;
  if (!open(input, error)) return std::nullopt;
  const int best = av_find_best_stream(input.format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // With no audio stream, Read is still called, since Decode words that error.
  if (best < 0 || input.format()->streams[best]->codecpar->ch_layout.nb_channels <= 1)
    return AudioFileReader(input, sampleRate, maxSeconds).Read(error);
  auto energy = AudioFileReader(input, sampleRate, maxSeconds).ChannelLevels(error);
  if (!energy) return std::nullopt;
  // The first pass has read its input to the end, so the second starts from a fresh one. The
  // weights must be set before Read converts the first frame.
  MediaInput again;
  if (!open(again, error)) return std::nullopt;
  AudioFileReader reader(again, sampleRate, maxSeconds);
  reader.SetChannelWeights(MixWeights(*energy));
  return reader.Read(error);
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// Raw PCM is read as far as it goes, so a WAV file that holds less than its
// header promises is heard only in part: the user is told.
std::string Shortfall(const std::string& name, std::span<const std::uint8_t> head, std::uint64_t total,
                      double heard) {
  const auto declared = DeclaredWavData(head);
  // Quiet when the data reaches as far as promised. Otherwise time is scaled by bytes: data at
  // offset 44 with 1,000,000 bytes declared, in a file of 500,044, has 500,000 present, so 10 s
  // heard means 20 s promised.
  if (!declared || declared->offset + declared->size <= total) return {};
  const double present = total > declared->offset ? static_cast<double>(total - declared->offset) : 0;
  const double promised = present > 0 ? heard * static_cast<double>(declared->size) / present : 0;
  return name + " holds " + Seconds(heard) + " of the " + Seconds(promised) +
         " its header promises (cut short, or still being written); the " + Seconds(heard) + " are used";
}

// One byte is one mono sample: 16,000 bytes at 8000 Hz last 2 s.
double SecondsOf(const std::vector<std::uint8_t>& samples, int sampleRate) {
  return static_cast<double>(samples.size()) / sampleRate;
}

// Reads at most the first 64 KiB, enough for Shortfall to look for the header without loading the
// recording. A shorter file gives just its own bytes, and one that cannot be opened gives none.
std::vector<std::uint8_t> Head(const std::filesystem::path& path) {
  std::vector<std::uint8_t> head(64 * 1024);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

// The warning is optional and is touched only after a successful decode; it becomes empty when
// nothing is short. If the file's size cannot be read, it keeps its former value and the samples
// are still returned.
std::optional<std::vector<std::uint8_t>> DecodeAudioFileU8Mono(const std::filesystem::path& path,
                                                               int sampleRate, std::string& error,
                                                               int maxSeconds, std::string* warning) {
  auto samples = DecodeMono([&](MediaInput& input, std::string& why) { return input.OpenFile(path, why); },
                            sampleRate, maxSeconds, error);
  if (samples && warning) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) *warning = Shortfall(DisplayName(path), Head(path), size, SecondsOf(*samples, sampleRate));
  }
  return samples;
}

// The bytes must stay valid throughout the call, as sound with several channels opens them twice.
// The whole buffer serves as the head for Shortfall.
std::optional<std::vector<std::uint8_t>> DecodeAudioBytesU8Mono(std::span<const std::uint8_t> bytes,
                                                                int sampleRate, std::string& error,
                                                                int maxSeconds, std::string* warning) {
  auto samples = DecodeMono([&](MediaInput& input, std::string& why) { return input.OpenBytes(bytes, why); },
                            sampleRate, maxSeconds, error);
  if (samples && warning) *warning = Shortfall("data in memory", bytes, bytes.size(), SecondsOf(*samples, sampleRate));
  return samples;
}

}  // namespace osp::av
