#include "SdlPlaybackStream.h"

#include <algorithm>

#include "DeviceRemoval.h"

namespace mimlow::desktop {

using osp::runtime::PlaybackConsumer;

namespace {
// About 43 ms at 48000 Hz, SDL's own choice for this rate. SDL writes to
// PulseAudio only once the server has room for a whole buffer, so a late
// wake-up of SDL's thread is heard as a quarter buffer of silence; on a busy
// machine that happened more often with 21 ms buffers.
constexpr Uint16 kPlaybackFrames = 2048;
}  // namespace

std::unique_ptr<SdlPlaybackStream> SdlPlaybackStream::Open(const osp::runtime::GuardedPoster::Handle& loop,
                                                           DeviceRemoval& removal, PlaybackConsumer& consumer,
                                                           const std::optional<std::string>& device,
                                                           std::string& error, std::shared_ptr<PlayedTap> tap) {
  auto stream = std::unique_ptr<SdlPlaybackStream>(new SdlPlaybackStream(loop, consumer));
  stream->tap_ = std::move(tap);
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
  stream->held_ = 2 * static_cast<std::size_t>(have.samples);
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
  return queue_.size() + takenCount_;
}

void SdlPlaybackStream::Callback(void* self, Uint8* bytes, int length) {
  static_cast<SdlPlaybackStream*>(self)->Fill(reinterpret_cast<std::int16_t*>(bytes),
                                              static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

void SdlPlaybackStream::Fill(std::int16_t* out, std::size_t frames) {
  const bool priming = handed_ == 0;
  FillFromQueue(out, frames);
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
  if (handed_ == 0) {
    // A sound server that starts a stream on an idle output drops the start
    // of what it is first given (PulseAudio: a quarter of the buffer), so
    // the first buffer is silence rather than ours.
    std::fill(out, out + frames, std::int16_t{0});
    handed_ = frames;
    return;
  }
  {
    std::lock_guard lock(mutex_);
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
      played += taken_.front().count;
      takenCount_ -= taken_.front().count;
      taken_.pop_front();
    }
  }
  if (played > 0) {
    poster_.Post([this, played] { consumer_.OnPlayed(played); });
  }
}

}  // namespace mimlow::desktop
