#include "SdlPlaybackStream.h"

#include <algorithm>

#include "DeviceRemoval.h"
#include "PulseServerProcess.h"

namespace mimlow::desktop {

using osp::runtime::PlaybackConsumer;

namespace {
// About 5 ms at 48000 Hz: the sound server holds six of them
// (ServerLatencyFrames), so a wake-up of SDL's thread that comes late by
// less than that is not heard.
constexpr Uint16 kPlaybackFrames = 256;
// Played samples are told in reports of about 10 ms or more, not one for
// each of the device's buffers: the event thread need not wake that often,
// and the speaker keeps a far longer lead queued. Longer, and a clip's
// pictures, which wait for the report of its first sound, would wait too.
constexpr std::size_t kReportFrames = 512;
}  // namespace

std::unique_ptr<SdlPlaybackStream> SdlPlaybackStream::Open(const osp::runtime::GuardedPoster::Handle& loop,
                                                           DeviceRemoval& removal, PlaybackConsumer& consumer,
                                                           const std::optional<std::string>& device,
                                                           std::string& error, std::shared_ptr<PlayedTap> tap,
                                                           std::shared_ptr<const Volume> volume) {
  auto stream = std::unique_ptr<SdlPlaybackStream>(new SdlPlaybackStream(loop, consumer));
  stream->tap_ = std::move(tap);
  stream->volume_ = std::move(volume);
  if (!stream->audio_.Ok()) {
    error = stream->audio_.Error();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = osp::runtime::kSpeakerRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kPlaybackFrames;
  wanted.callback = &SdlPlaybackStream::Callback;
  wanted.userdata = stream.get();
  SDL_AudioSpec have{};
  stream->device_ = OpenAudioDevice(Direction::Playback, device, wanted, have, error);
  if (stream->device_ == 0) return nullptr;
  // A driver that does not say how much it holds is taken to hold one
  // more buffer.
  const std::size_t server = ServerLatencyFrames(have.freq);
  stream->buffer_ = have.samples;
  stream->held_ = have.samples + (server > 0 ? server : have.samples);
  // PulseAudio mixes a new stream into its idle output over up to the
  // latency asked of it (10 ms of 20, 22 of 30, 29 of 40 were lost), and
  // that much of the start is never heard, so the stream starts with as
  // much silence. PipeWire's pulse server plays a new stream from its first
  // frame, but now and then starts it later than the speaker reckons from
  // the latency asked: without silence first a clip's first picture came
  // up to 58 ms before its sound. 20 ms of silence, which the speaker
  // counts as ahead of ours, took that up and kept a replay 40 ms after
  // the utterance, where PulseAudio's 30 ms made it 52. SDL cannot tell the
  // two servers apart, the process serving the socket can. Another driver
  // that mixes gets one buffer; one that writes what it is given plays
  // ours from the first frame.
  if (server > 0 && PulseServerIsPipeWire()) {
    stream->primer_ = std::min(server, static_cast<std::size_t>(have.freq / 50));
  } else if (server > 0) {
    stream->primer_ = server;
  } else if (DriverMixesIntoRunningOutput()) {
    stream->primer_ = have.samples;
  }
  stream->removal_ = &removal;
  removal.Watch(stream->device_, Direction::Playback, stream->poster_.Guard([&consumer] {
    consumer.OnPlaybackLost("the speaker was disconnected");
  }));
  return stream;
}

SdlPlaybackStream::SdlPlaybackStream(const osp::runtime::GuardedPoster::Handle& loop, PlaybackConsumer& consumer)
    : loop_(loop), consumer_(consumer), poster_(loop) {}

SdlPlaybackStream::~SdlPlaybackStream() {
  // Closing waits for a running callback, so none posts after this; what
  // it posted before is dropped with the poster.
  if (device_ != 0) {
    removal_->Forget(device_);
    SDL_CloseAudioDevice(device_);
  }
}

void SdlPlaybackStream::Write(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), samples.begin(), samples.end());
  }
  if (!started_) {
    started_ = true;
    SDL_PauseAudioDevice(device_, 0);
  }
}

std::size_t SdlPlaybackStream::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + takenCount_ + unreported_;
}

std::size_t SdlPlaybackStream::SilenceAhead() const {
  std::lock_guard lock(mutex_);
  // Until ours begin, the starting silence still to come; then what the
  // device holds of silence rather than of ours. A device that has not
  // taken anything yet takes its first buffer as soon as it starts.
  const std::size_t primer = flowing_ ? 0 : primer_ - static_cast<std::size_t>(std::min<std::uint64_t>(primer_, handed_));
  const std::size_t atOnce = handed_ == 0 ? buffer_ : 0;
  // Played samples not yet told still count as queued, so the silence is
  // told that much shorter, as far as there is any.
  return primer + held_ - std::min(held_, takenCount_ + unreported_) - atOnce;
}

std::size_t SdlPlaybackStream::Drop() {
  std::lock_guard lock(mutex_);
  const std::size_t dropped = queue_.size();
  queue_.clear();
  return dropped;
}

void SdlPlaybackStream::Callback(void* self, Uint8* bytes, int length) {
  static_cast<SdlPlaybackStream*>(self)->Fill(reinterpret_cast<std::int16_t*>(bytes),
                                              static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

void SdlPlaybackStream::Fill(std::int16_t* out, std::size_t frames) {
  const bool priming = !flowing_;
  FillFromQueue(out, frames);
  // Scaled here, so that a recording takes the sound as it is heard.
  if (volume_) volume_->Apply({out, frames});
  // The device's priming silence is none of the application's sound.
  if (!priming && tap_ && tap_->on.load(std::memory_order_relaxed)) {
    // Heard when the speaker counts it played: once `held_` more have gone.
    loop_.Post([tap = tap_, samples = std::vector<std::int16_t>(out, out + frames), held = held_] {
      if (tap->on) tap->listener(samples, held);
    });
  }
}

void SdlPlaybackStream::FillFromQueue(std::int16_t* out, std::size_t frames) {
  std::size_t played = 0;
  {
    std::lock_guard lock(mutex_);
    // A sound server that starts a stream on an idle output mixes it in
    // over what the output has already rendered, and a recording of the
    // output misses that much of the start, so it starts with silence.
    // Then the server asks for all it holds at once: silence until the
    // queue has that much, or until the server holds silence enough to ask
    // at its playing pace, so that what the queue lacks is not heard as a
    // gap in its midst.
    if (!flowing_ && (handed_ < primer_ || (queue_.size() < held_ && handed_ < held_))) {
      std::fill(out, out + frames, std::int16_t{0});
      handed_ += frames;
      return;
    }
    flowing_ = true;
    const std::size_t n = std::min(frames, queue_.size());
    std::copy_n(queue_.begin(), n, out);
    std::fill(out + n, out + frames, std::int16_t{0});
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    if (n > 0) {
      taken_.push_back({handed_ + n, n});
      takenCount_ += n;
    }
    handed_ += frames;
    // The device keeps going, silence after our samples, so each of them is
    // reported played after the same delay.
    while (!taken_.empty() && taken_.front().end + held_ <= handed_) {
      unreported_ += taken_.front().count;
      takenCount_ -= taken_.front().count;
      taken_.pop_front();
    }
    // The last of what was written is told at once: nothing else would
    // come to report it.
    if (unreported_ >= kReportFrames || (unreported_ > 0 && taken_.empty() && queue_.empty())) {
      played = unreported_;
      unreported_ = 0;
    }
  }
  if (played > 0) {
    poster_.Post([this, played] { consumer_.OnPlayed(played); });
  }
}

}  // namespace mimlow::desktop
