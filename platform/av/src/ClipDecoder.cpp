/*
 * Turns a clip from a file or from memory into a queue of pictures and sound blocks, timed from
 * the first picture. Open and OpenBytes build a State whose Setup picks the streams, opens their
 * decoders and decodes until a picture is queued. Next hands out queued items and calls Pump when
 * there are none; Pump reads one packet and lets ReceiveVideo or ReceiveAudio append what it
 * yields. A failure is stored and reported after the items decoded before it. Rewind reopens the
 * input and decoders, clears the round's state and again decodes up to a picture.
 */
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
// DecodeFirstPicture gives up when more than this many items are queued without a picture, so 500
// sound blocks are still accepted and 501 are not.
constexpr std::size_t kMaxItemsBeforePicture = 500;

// Rounds to the nearest nanosecond: a timestamp of 3003 in units of 1/90000 second becomes
// 33366667 ns.
std::chrono::nanoseconds ToNanoseconds(std::int64_t ts, AVRational timeBase) {
  return std::chrono::nanoseconds(av_rescale_q(ts, timeBase, kNanoseconds));
}

// Returns FFmpeg's choice unless that is an attached picture, then the first real video stream, or
// -1 if there is none.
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

// Everything that belongs to one open clip. The members up to expectedVideoPackets outlive a
// Rewind, though Reopen replaces the input and decoders and ResetRound resets the converter; those
// from pending on describe the current round.
struct ClipDecoder::State {
  // Decoded items carry times from the file; Next shifts them to the clip start.
  std::vector<std::uint8_t> bytes;  // the clip, when opened from memory
  std::filesystem::path path;       // the clip, when opened from a file
  bool fromMemory = false;
  std::unique_ptr<MediaInput> input = std::make_unique<MediaInput>();
  std::string name;
  int videoIndex = -1;
  int audioIndex = -1;
  CodecContextPtr video;
  CodecContextPtr audio;
  AudioConverter converter{AV_SAMPLE_FMT_S16, kAudioRate};
  PacketPtr packet = MakePacket();
  FramePtr frame = MakeFrame();

  int width = 0;
  int height = 0;
  std::chrono::nanoseconds frameDuration{0};
  std::chrono::nanoseconds duration{0};
  // Time of the first decoded picture, subtracted from each item in Next. ResetRound leaves it
  // alone, so later rounds are shifted by the same amount as the first.
  std::chrono::nanoseconds origin{0};
  bool haveOrigin = false;
  std::int64_t expectedVideoPackets = 0;

  // Per round of playing, cleared by Rewind.
  std::deque<ClipItem> pending;
  bool finished = false;
  // A message here is final for the round: Next reports it once pending is empty, and goes on
  // doing so until a successful Rewind clears it.
  std::string failure;
  std::int64_t videoPackets = 0;
  std::chrono::nanoseconds lastVideoPts{0};
  bool haveVideoPts = false;
  // Sound times are this start plus audioSamplesOut converted to time, in the file's own clock
  // like the picture times.
  std::chrono::nanoseconds audioStart{0};
  std::int64_t audioSamplesOut = 0;
  bool haveAudioStart = false;
  std::vector<std::uint8_t> audioBytes;

  bool OpenInput(MediaInput& target, std::string& error);
  bool Setup(std::string& error);
  bool Reopen(std::string& error);
  void DiscardOtherStreams();
  bool DecodeFirstPicture(std::string& error);
  bool Pump(std::string& error);
  bool ReceiveVideo(std::string& error);
  bool ReceiveAudio(bool flushing, std::string& error);
  void EmitAudio();
  void ResetRound();
  // Records the message for later calls to Next as well as returning it. Setup writes to error
  // directly for its own checks, because its State is thrown away when it fails.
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
  AVFormatContext* format = input->format();
  videoIndex = FindVideoStream(format);
  if (videoIndex < 0) {
    // Chooses between two messages: a single stream without a known codec is enough to blame the
    // file's condition rather than its kind.
    bool unreadable = false;
    for (unsigned i = 0; i < format->nb_streams; ++i)
      unreadable |= format->streams[i]->codecpar->codec_id == AV_CODEC_ID_NONE;
    error = unreadable ? name + ": cannot read its streams (the file is damaged or cut short)"
                       : name + " is not a video (it holds no video stream)";
    return false;
  }
  AVStream* stream = format->streams[videoIndex];
  width = stream->codecpar->width;
  height = stream->codecpar->height;
  // Two zeros mean the header does not know the size yet. The check is then skipped, and
  // ReceiveVideo takes the size from the first picture.
  if ((width != 0 || height != 0) && !PictureSizeAllowed(width, height)) {
    error = name + ": video size " + std::to_string(width) + " x " + std::to_string(height) +
            " is out of range";
    return false;
  }
  video = OpenStreamDecoder(stream, name, error);
  if (!video) return false;

  // Passing videoIndex as the related stream makes FFmpeg prefer sound from the same programme as
  // the picture.
  audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
  if (audioIndex >= 0) {
    std::string audioError;
    audio = OpenStreamDecoder(format->streams[audioIndex], name, audioError);
    // A sound track we cannot decode leaves a silent clip, not a broken one.
    if (!audio) audioIndex = -1;
  }
  // Needs both indices settled, including the -1 for a sound track that would not open, whose
  // packets are then discarded too.
  DiscardOtherStreams();

  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  // One frame lasts the inverse of the rate: 25/1 becomes 1/25 second, or 40000000 ns. If neither
  // rate is usable the duration stays zero.
  if (rate.num > 0 && rate.den > 0) frameDuration = ToNanoseconds(1, av_inv_q(rate));
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    duration = ToNanoseconds(format->duration, AV_TIME_BASE_Q);
  else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    duration = ToNanoseconds(stream->duration, stream->time_base);
  // Zero when the container states no count, which turns off the truncation check in Pump.
  expectedVideoPackets = stream->nb_frames;
  return DecodeFirstPicture(error);
}

void ClipDecoder::State::DiscardOtherStreams() {
  AVFormatContext* format = input->format();
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex)
      format->streams[i]->discard = AVDISCARD_ALL;
}

bool ClipDecoder::State::OpenInput(MediaInput& target, std::string& error) {
  return fromMemory ? target.OpenBytes(bytes, error) : target.OpenFile(path, error);
}

// Going back to the start by opening the clip afresh: seeking would land
// each stream on its first sample at or after time zero, which skips the
// encoder's priming audio and makes the second round sound different.
bool ClipDecoder::State::Reopen(std::string& error) {
  // The new input and decoders are built in locals and moved in at the end, so a failure on the
  // way leaves the current ones in place.
  auto fresh = std::make_unique<MediaInput>();
  if (!OpenInput(*fresh, error)) return false;
  // The old stream indices are reused on the new input, so the streams behind them must still
  // match. An index of -1, for a clip without sound, has nothing to compare.
  auto same = [&](int index) {
    if (index < 0) return true;
    if (static_cast<unsigned>(index) >= fresh->format()->nb_streams) return false;
    const AVCodecParameters* a = fresh->format()->streams[index]->codecpar;
    const AVCodecParameters* b = input->format()->streams[index]->codecpar;
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height;
  };
  if (fresh->format()->nb_streams != input->format()->nb_streams || !same(videoIndex) ||
      !same(audioIndex)) {
    error = name + " changed while playing";
    return false;
  }
  // Fresh decoders too: flushing leaves some state behind (the AAC decoder's
  // noise generator, for one), and a loop must sound the same every round.
  CodecContextPtr freshVideo = OpenStreamDecoder(fresh->format()->streams[videoIndex], name, error);
  if (!freshVideo) return false;
  CodecContextPtr freshAudio;
  // audio is set only while audioIndex is valid, so the index can be used here unchecked.
  if (audio) {
    freshAudio = OpenStreamDecoder(fresh->format()->streams[audioIndex], name, error);
    if (!freshAudio) return false;
  }
  input = std::move(fresh);
  video = std::move(freshVideo);
  audio = std::move(freshAudio);
  // Discard marks belong to the input, so they have to be set again, and only after the new input
  // is in place.
  DiscardOtherStreams();
  return true;
}

// Pumps until a picture is queued. The items stay in pending for Next, so nothing decoded here is
// lost, including sound that came before the picture.
bool ClipDecoder::State::DecodeFirstPicture(std::string& error) {
  auto hasPicture = [&] {
    for (const ClipItem& item : pending)
      if (std::holds_alternative<VideoFrame>(item)) return true;
    return false;
  };
  while (!hasPicture()) {
    // A clip whose picture track starts far behind its sound is broken;
    // do not buffer the sound without end while looking for it.
    if (pending.size() > kMaxItemsBeforePicture) {
      error = name + ": no picture before " + std::to_string(kMaxItemsBeforePicture) +
              " blocks of sound";
      return false;
    }
    // Tested after hasPicture, so a clip whose one picture emerges only when the decoder is
    // drained still passes.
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
  AVFormatContext* format = input->format();
  int ret = av_read_frame(format, packet.get());
  if (ret == AVERROR_EOF) {
    // Next and DecodeFirstPicture stop calling Pump once this is set, so the draining below
    // happens once a round.
    finished = true;
    avcodec_send_packet(video.get(), nullptr);
    if (!ReceiveVideo(error)) return false;
    if (audio) {
      avcodec_send_packet(audio.get(), nullptr);
      if (!ReceiveAudio(true, error)) return false;
    }
    // Runs after draining, so the last pictures are already queued and Next can deliver them
    // before the error. With 100 packets expected, an end after 80 fails.
    if (expectedVideoPackets > 0 && videoPackets < expectedVideoPackets)
      return Fail(name + ": the clip ends early, after " + std::to_string(videoPackets) + " of " +
                      std::to_string(expectedVideoPackets) + " pictures (truncated)",
                  error);
    return true;
  }
  if (ret < 0) return Fail(name + ": cannot read the clip (" + ErrorText(ret) + ")", error);

  // Both values are copied out because av_packet_unref below wipes the packet's fields.
  const int index = packet->stream_index;
  const bool corrupt = packet->flags & AV_PKT_FLAG_CORRUPT;
  // A packet from neither chosen stream gets no decoder and is dropped without an error, even if
  // it is marked corrupt.
  AVCodecContext* decoder = index == videoIndex   ? video.get()
                            : index == audioIndex ? audio.get()
                                                  : nullptr;
  if (decoder && corrupt) {
    av_packet_unref(packet.get());
    // The demuxer marks a packet corrupt when the file ends inside it.
    return Fail(avio_feof(format->pb) ? name + ": the clip is truncated"
                                      : name + ": the clip holds damaged data",
                error);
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

// Queues the pictures the decoder has ready. One packet may yield none or several, so the loop
// runs until the decoder asks for more or reports its end.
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
    // A picture without a time follows the previous one by a frame: after 80 ms at 40 ms a frame
    // it gets 120 ms. The first picture of a round has nothing to follow and gets zero.
    if (ts != AV_NOPTS_VALUE)
      out.pts = ToNanoseconds(ts, input->format()->streams[videoIndex]->time_base);
    else
      out.pts = haveVideoPts ? lastVideoPts + frameDuration : std::chrono::nanoseconds{0};
    std::string convertError;
    // Checked before the picture is queued, so a format that cannot be converted stops the clip
    // here with a message.
    if (!CanConvert(*frame, convertError)) {
      av_frame_unref(frame.get());
      return Fail(name + ": " + convertError, error);
    }
    // This path needs no unref, because avcodec_receive_frame clears the frame before filling it
    // again.
    out.picture = DeferredPicture(*frame);
    if (width == 0 && height == 0) {
      width = out.picture.Width();
      height = out.picture.Height();
    }
    // Set once for the life of the State, during the first DecodeFirstPicture, and so before Next
    // can need it.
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
    // Takes the first timestamp found in the round and ignores later ones, since EmitAudio times
    // blocks by counting samples. If no frame has a time, the start stays at zero.
    if (!haveAudioStart && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
      audioStart = ToNanoseconds(frame->best_effort_timestamp,
                                 input->format()->streams[audioIndex]->time_base);
      haveAudioStart = true;
    }
    std::string convertError;
    bool converted = converter.Convert(*frame, audioBytes, convertError);
    // Released before the result is looked at, so that failure and success both let go of the
    // frame.
    av_frame_unref(frame.get());
    if (!converted) return Fail(name + ": " + convertError, error);
    EmitAudio();
  }
  // At the end of the stream the resampler still holds a tail, which becomes one last block.
  if (flushing) {
    std::string convertError;
    if (!converter.Flush(audioBytes, convertError)) return Fail(name + ": " + convertError, error);
    EmitAudio();
  }
  return true;
}

// Blocks are timed by counting samples from the first one, so resampling
// delay never makes them jitter or overlap.
void ClipDecoder::State::EmitAudio() {
  // The resampler may keep a whole short frame to itself, in which case there is nothing to queue.
  if (audioBytes.empty()) return;
  AudioBlock block;
  // The converter delivers mono 16-bit samples as bytes, so 2048 bytes make 1024 samples.
  block.samples.resize(audioBytes.size() / sizeof(std::int16_t));
  std::memcpy(block.samples.data(), audioBytes.data(), block.samples.size() * sizeof(std::int16_t));
  audioBytes.clear();
  // Worked out from the running total rather than by adding rounded block lengths, so rounding
  // errors do not build up. After kAudioRate samples the next block starts exactly one second
  // after audioStart.
  block.pts = audioStart + ToNanoseconds(audioSamplesOut, {1, kAudioRate});
  audioSamplesOut += static_cast<std::int64_t>(block.samples.size());
  pending.emplace_back(std::move(block));
}

// Prepares a new round on a freshly opened input. Size, durations, stream indices and origin are
// kept because Reopen has checked that the clip is still the same.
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
  // Throws away samples left from the last round, which would otherwise be heard at the start of
  // the next.
  converter.Reset();
}

ClipDecoder::ClipDecoder() = default;
ClipDecoder::~ClipDecoder() = default;
ClipDecoder::ClipDecoder(ClipDecoder&&) noexcept = default;
ClipDecoder& ClipDecoder::operator=(ClipDecoder&&) noexcept = default;

bool ClipDecoder::Open(const std::filesystem::path& path, std::string& error) {
  // The previous clip is closed first and the new State is stored only when complete, so after a
  // failure no clip is open.
  state_.reset();
  auto state = std::make_unique<State>();
  state->path = path;
  if (!state->OpenInput(*state->input, error)) return false;
  // Must be set before Setup, which puts the name into its messages.
  state->name = state->input->name();
  if (!state->Setup(error)) return false;
  state_ = std::move(state);
  return true;
}

bool ClipDecoder::OpenBytes(std::vector<std::uint8_t> bytes, std::string& error) {
  state_.reset();
  auto state = std::make_unique<State>();
  // The State owns the bytes, because Rewind opens the clip from them again.
  state->bytes = std::move(bytes);
  // OpenInput chooses between bytes and path by this flag, so it has to be set first.
  state->fromMemory = true;
  if (!state->OpenInput(*state->input, error)) return false;
  state->name = state->input->name();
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

// Describes the file as stored, not what Next delivers: channels and rate are those of the source,
// while the blocks are mono at kAudioRate. Without a usable sound track the sound fields keep
// their defaults.
ClipFormat ClipDecoder::Format() const {
  ClipFormat format;
  if (!state_) return format;
  const AVFormatContext* input = state_->input->format();
  // FFmpeg may give several short names joined by commas, as its MP4 and QuickTime demuxer does.
  format.container = input->iformat->name;
  // Formats without a major_brand tag give null here, and the brand keeps its default.
  if (const AVDictionaryEntry* brand = av_dict_get(input->metadata, "major_brand", nullptr, 0))
    format.brand = brand->value;
  format.videoCodec = avcodec_get_name(input->streams[state_->videoIndex]->codecpar->codec_id);
  if (state_->audio) {
    const AVCodecParameters* sound = input->streams[state_->audioIndex]->codecpar;
    format.audioCodec = avcodec_get_name(sound->codec_id);
    format.audioChannels = sound->ch_layout.nb_channels;
    format.audioRate = sound->sample_rate;
  }
  return format;
}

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
    // The message can be dropped, since Pump's failures go through Fail and the next turn of the
    // loop finds them in failure.
    s.Pump(pumpError);
  }
  out = std::move(s.pending.front());
  s.pending.pop_front();
  // Moves the item from file time to clip time. With the first picture at 80 ms, a sound block at
  // 60 ms comes out at -20 ms, so callers must expect negative times.
  std::visit([&](auto& item) { item.pts -= s.origin; }, out);
  return Status::Ok;
}

bool ClipDecoder::Rewind(std::string& error) {
  if (!state_) {
    error = "no clip is open";
    return false;
  }
  State& s = *state_;
  if (!s.Reopen(error)) {
    // Queued items of the old round are dropped and the error is kept, so Next reports it instead
    // of playing on from the old position.
    s.pending.clear();
    s.failure = error;
    return false;
  }
  // Has to come before decoding, because it clears the queue and the finished mark that
  // DecodeFirstPicture relies on.
  s.ResetRound();
  return s.DecodeFirstPicture(error);
}

}  // namespace osp::av
