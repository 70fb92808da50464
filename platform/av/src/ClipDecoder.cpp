#include "av/ClipDecoder.h"

#include <cstring>
#include <deque>

#include "AudioConverter.h"
#include "FfmpegError.h"
#include "FrameConversion.h"
#include "Limits.h"
#include "MediaInput.h"
#include "StreamDecoder.h"

namespace osp::av {
namespace {

constexpr AVRational kNanoseconds = {1, 1'000'000'000};

std::chrono::nanoseconds ToNanoseconds(std::int64_t ts, AVRational timeBase) {
  return std::chrono::nanoseconds(av_rescale_q(ts, timeBase, kNanoseconds));
}

int FindVideoStream(const AVFormatContext* format) {
  int best = av_find_best_stream(const_cast<AVFormatContext*>(format), AVMEDIA_TYPE_VIDEO, -1, -1,
                                 nullptr, 0);
  auto isMotion = [&](int i) {
    const AVStream* s = format->streams[i];
    return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
  };
  if (best >= 0 && isMotion(best)) return best;
  // Cover art counts as video for FFmpeg, but is no clip.
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (isMotion(static_cast<int>(i))) return static_cast<int>(i);
  return -1;
}

}  // namespace

struct ClipDecoder::State {
  // Decoded items carry times from the file; Next shifts them to the clip start.
  std::vector<std::uint8_t> bytes;
  MediaInput input;
  std::string name;
  int videoIndex = -1;
  int audioIndex = -1;
  CodecContextPtr video;
  CodecContextPtr audio;
  SwsPtr scaler;
  AudioConverter converter{AV_SAMPLE_FMT_S16, kAudioRate};
  PacketPtr packet = MakePacket();
  FramePtr frame = MakeFrame();

  int width = 0;
  int height = 0;
  std::chrono::nanoseconds frameDuration{0};
  std::chrono::nanoseconds duration{0};
  std::chrono::nanoseconds origin{0};
  bool haveOrigin = false;
  std::int64_t expectedVideoPackets = 0;

  // Per round of playing, cleared by Rewind.
  std::deque<ClipItem> pending;
  bool finished = false;
  std::string failure;
  std::int64_t videoPackets = 0;
  std::chrono::nanoseconds lastVideoPts{0};
  bool haveVideoPts = false;
  std::chrono::nanoseconds audioStart{0};
  std::int64_t audioSamplesOut = 0;
  bool haveAudioStart = false;
  std::vector<std::uint8_t> audioBytes;

  bool Setup(std::string& error);
  bool DecodeFirstPicture(std::string& error);
  bool Pump(std::string& error);
  bool ReceiveVideo(std::string& error);
  bool ReceiveAudio(bool flushing, std::string& error);
  bool EmitAudio(std::string& error);
  void ResetRound();
  bool Fail(std::string message, std::string& error) {
    failure = std::move(message);
    error = failure;
    return false;
  }
};

bool ClipDecoder::State::Setup(std::string& error) {
  if (!packet || !frame) {
    error = name + ": out of memory";
    return false;
  }
  AVFormatContext* format = input.format();
  videoIndex = FindVideoStream(format);
  if (videoIndex < 0) {
    error = name + " is not a video (it holds no video stream)";
    return false;
  }
  AVStream* stream = format->streams[videoIndex];
  width = stream->codecpar->width;
  height = stream->codecpar->height;
  if ((width != 0 || height != 0) && !PictureSizeAllowed(width, height)) {
    error = name + ": video size " + std::to_string(width) + " x " + std::to_string(height) +
            " is out of range";
    return false;
  }
  video = OpenStreamDecoder(stream, name, error);
  if (!video) return false;

  audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
  if (audioIndex >= 0) {
    std::string audioError;
    audio = OpenStreamDecoder(format->streams[audioIndex], name, audioError);
    // A sound track we cannot decode leaves a silent clip, not a broken one.
    if (!audio) audioIndex = -1;
  }
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex)
      format->streams[i]->discard = AVDISCARD_ALL;

  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0)
    frameDuration = ToNanoseconds(1, av_inv_q(rate));
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    duration = ToNanoseconds(format->duration, AV_TIME_BASE_Q);
  else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    duration = ToNanoseconds(stream->duration, stream->time_base);
  expectedVideoPackets = stream->nb_frames;
  return DecodeFirstPicture(error);
}

bool ClipDecoder::State::DecodeFirstPicture(std::string& error) {
  auto hasPicture = [&] {
    for (const ClipItem& item : pending)
      if (std::holds_alternative<VideoFrame>(item)) return true;
    return false;
  };
  while (!hasPicture()) {
    if (finished) {
      error = name + ": the clip holds no decodable picture";
      return false;
    }
    if (!Pump(error)) return false;
  }
  return true;
}

// Reads one packet, or finishes the stream at its end, queueing what it decodes.
bool ClipDecoder::State::Pump(std::string& error) {
  AVFormatContext* format = input.format();
  int ret = av_read_frame(format, packet.get());
  if (ret == AVERROR_EOF) {
    finished = true;
    avcodec_send_packet(video.get(), nullptr);
    if (!ReceiveVideo(error)) return false;
    if (audio) {
      avcodec_send_packet(audio.get(), nullptr);
      if (!ReceiveAudio(true, error)) return false;
    }
    if (expectedVideoPackets > 0 && videoPackets < expectedVideoPackets)
      return Fail(name + ": the clip ends early, after " + std::to_string(videoPackets) + " of " +
                      std::to_string(expectedVideoPackets) + " pictures (truncated)",
                  error);
    return true;
  }
  if (ret < 0) return Fail(name + ": cannot read the clip (" + ErrorText(ret) + ")", error);

  const int index = packet->stream_index;
  const bool corrupt = packet->flags & AV_PKT_FLAG_CORRUPT;
  AVCodecContext* decoder = index == videoIndex ? video.get()
                            : index == audioIndex ? audio.get()
                                                  : nullptr;
  if (decoder && corrupt) {
    av_packet_unref(packet.get());
    return Fail(name + ": the clip holds damaged data", error);
  }
  if (decoder) {
    if (index == videoIndex) ++videoPackets;
    ret = avcodec_send_packet(decoder, packet.get());
  }
  av_packet_unref(packet.get());
  if (!decoder) return true;
  if (ret < 0 && ret != AVERROR(EAGAIN))
    return Fail(name + ": cannot decode the clip (" + ErrorText(ret) + ")", error);
  return index == videoIndex ? ReceiveVideo(error) : ReceiveAudio(false, error);
}

bool ClipDecoder::State::ReceiveVideo(std::string& error) {
  for (;;) {
    int ret = avcodec_receive_frame(video.get(), frame.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) return Fail(name + ": cannot decode the clip (" + ErrorText(ret) + ")", error);
    if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
      av_frame_unref(frame.get());
      return Fail(name + ": the clip holds a damaged picture", error);
    }
    VideoFrame out;
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE)
      out.pts = ToNanoseconds(ts, input.format()->streams[videoIndex]->time_base);
    else
      out.pts = haveVideoPts ? lastVideoPts + frameDuration : std::chrono::nanoseconds{0};
    std::string convertError;
    bool converted = FrameToImage(*frame, scaler, out.picture, convertError);
    av_frame_unref(frame.get());
    if (!converted) return Fail(name + ": " + convertError, error);
    if (width == 0 && height == 0) {
      width = out.picture.width;
      height = out.picture.height;
    }
    if (!haveOrigin) {
      origin = out.pts;
      haveOrigin = true;
    }
    lastVideoPts = out.pts;
    haveVideoPts = true;
    pending.emplace_back(std::move(out));
  }
}

bool ClipDecoder::State::ReceiveAudio(bool flushing, std::string& error) {
  for (;;) {
    int ret = avcodec_receive_frame(audio.get(), frame.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
    if (ret < 0) return Fail(name + ": cannot decode the sound (" + ErrorText(ret) + ")", error);
    if (!haveAudioStart && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
      audioStart = ToNanoseconds(frame->best_effort_timestamp,
                                 input.format()->streams[audioIndex]->time_base);
      haveAudioStart = true;
    }
    std::string convertError;
    bool converted = converter.Convert(*frame, audioBytes, convertError);
    av_frame_unref(frame.get());
    if (!converted) return Fail(name + ": " + convertError, error);
    if (!EmitAudio(error)) return false;
  }
  if (flushing) {
    std::string convertError;
    if (!converter.Flush(audioBytes, convertError)) return Fail(name + ": " + convertError, error);
    return EmitAudio(error);
  }
  return true;
}

// Blocks are timed by counting samples from the first one, so resampling
// delay never makes them jitter or overlap.
bool ClipDecoder::State::EmitAudio(std::string&) {
  if (audioBytes.empty()) return true;
  AudioBlock block;
  block.samples.resize(audioBytes.size() / sizeof(std::int16_t));
  std::memcpy(block.samples.data(), audioBytes.data(), block.samples.size() * sizeof(std::int16_t));
  audioBytes.clear();
  block.pts = audioStart + ToNanoseconds(audioSamplesOut, {1, kAudioRate});
  audioSamplesOut += static_cast<std::int64_t>(block.samples.size());
  pending.emplace_back(std::move(block));
  return true;
}

void ClipDecoder::State::ResetRound() {
  pending.clear();
  finished = false;
  failure.clear();
  videoPackets = 0;
  lastVideoPts = {};
  haveVideoPts = false;
  audioStart = {};
  audioSamplesOut = 0;
  haveAudioStart = false;
  audioBytes.clear();
  converter.Reset();
}

ClipDecoder::ClipDecoder() = default;
ClipDecoder::~ClipDecoder() = default;
ClipDecoder::ClipDecoder(ClipDecoder&&) noexcept = default;
ClipDecoder& ClipDecoder::operator=(ClipDecoder&&) noexcept = default;

bool ClipDecoder::Open(const std::filesystem::path& path, std::string& error) {
  state_.reset();
  auto state = std::make_unique<State>();
  if (!state->input.OpenFile(path, error)) return false;
  state->name = state->input.name();
  if (!state->Setup(error)) return false;
  state_ = std::move(state);
  return true;
}

bool ClipDecoder::OpenBytes(std::vector<std::uint8_t> bytes, std::string& error) {
  state_.reset();
  auto state = std::make_unique<State>();
  state->bytes = std::move(bytes);
  if (!state->input.OpenBytes(state->bytes, error)) return false;
  state->name = state->input.name();
  if (!state->Setup(error)) return false;
  state_ = std::move(state);
  return true;
}

int ClipDecoder::Width() const { return state_ ? state_->width : 0; }
int ClipDecoder::Height() const { return state_ ? state_->height : 0; }
std::chrono::nanoseconds ClipDecoder::FrameDuration() const {
  return state_ ? state_->frameDuration : std::chrono::nanoseconds{0};
}
std::chrono::nanoseconds ClipDecoder::Duration() const {
  return state_ ? state_->duration : std::chrono::nanoseconds{0};
}
bool ClipDecoder::HasAudio() const { return state_ && state_->audio != nullptr; }

ClipDecoder::Status ClipDecoder::Next(ClipItem& out, std::string& error) {
  if (!state_) {
    error = "no clip is open";
    return Status::Error;
  }
  State& s = *state_;
  // Items decoded before a failure are still good; hand them out first.
  while (s.pending.empty()) {
    if (!s.failure.empty()) {
      error = s.failure;
      return Status::Error;
    }
    if (s.finished) return Status::End;
    std::string pumpError;
    s.Pump(pumpError);
  }
  out = std::move(s.pending.front());
  s.pending.pop_front();
  std::visit([&](auto& item) { item.pts -= s.origin; }, out);
  return Status::Ok;
}

bool ClipDecoder::Rewind(std::string& error) {
  if (!state_) {
    error = "no clip is open";
    return false;
  }
  State& s = *state_;
  AVFormatContext* format = s.input.format();
  const AVStream* stream = format->streams[s.videoIndex];
  std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  int ret = av_seek_frame(format, s.videoIndex, start, AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    error = s.name + ": cannot go back to the start (" + ErrorText(ret) + ")";
    s.failure = error;
    return false;
  }
  avcodec_flush_buffers(s.video.get());
  if (s.audio) avcodec_flush_buffers(s.audio.get());
  s.ResetRound();
  return s.DecodeFirstPicture(error);
}

}  // namespace osp::av
