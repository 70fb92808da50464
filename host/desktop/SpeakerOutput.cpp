/*
 * Mixes several playback queues into one SDL output device. Open connects the device to Callback,
 * Write appends samples to a channel's queue, and SDL's audio thread drains those queues in Mix.
 * The queues and the listener are shared between the threads under mutex_. Mix posts its results
 * through poster_, so consumers and the listener run as posted tasks and not on the audio thread.
 */
#include "SpeakerOutput.h"

#include "DeviceRemoval.h"

#include <algorithm>
#include <cstring>

namespace mimlow::desktop {

namespace {
// About 21 ms at 48000 Hz.
constexpr Uint16 kPlaybackFrames = 1024;
}  // namespace

std::shared_ptr<SpeakerOutput> SpeakerOutput::Open(std::shared_ptr<LoopPoster> poster,
                                                   const std::optional<std::string>& device, std::string& error) {
  auto output = std::shared_ptr<SpeakerOutput>(new SpeakerOutput(std::move(poster)));
  if (!output->audio_.Ok()) {
    error = output->audio_.Error();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = osp::runtime::kSpeakerRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kPlaybackFrames;
  wanted.callback = &SpeakerOutput::Callback;
  // SDL keeps this raw pointer. It stays valid because the destructor closes the device, which
  // waits for a running callback, before the members go.
  wanted.userdata = output.get();
  output->device_ = OpenAudioDevice(Direction::Playback, device, wanted, error);
  if (output->device_ == 0) return nullptr;
  // The watcher holds a weak pointer: a shared one would keep the output alive and so hold back
  // the destructor, where Forget is called.
  DeviceRemoval::Watch(output->device_, Direction::Playback, [weak = std::weak_ptr<SpeakerOutput>(output)] {
    if (auto self = weak.lock()) self->ReportLost();
  });
  return output;
}

SpeakerOutput::~SpeakerOutput() {
  if (device_ != 0) {
    DeviceRemoval::Forget(device_);
    SDL_CloseAudioDevice(device_);
  }
}

void SpeakerOutput::ReportLost() {
  std::vector<std::shared_ptr<Link>> links;
  {
    std::lock_guard lock(mutex_);
    // The links are copied so the lock is free during the calls below; a consumer that calls
    // Remove there would otherwise lock mutex_ twice on one thread.
    for (const Channel& c : channels_) links.push_back(c.link);
  }
  // A consumer may close its stream, and this output with it, from here.
  auto keep = shared_from_this();
  for (const auto& link : links) {
    if (link->consumer) link->consumer->OnPlaybackLost("the speaker was disconnected");
  }
}

int SpeakerOutput::Add(std::shared_ptr<Link> link) {
  const int id = nextChannel_++;
  std::lock_guard lock(mutex_);
  channels_.push_back({id, {}, std::move(link)});
  return id;
}

void SpeakerOutput::Remove(int channel) {
  std::lock_guard lock(mutex_);
  std::erase_if(channels_, [channel](const Channel& c) { return c.id == channel; });
}

void SpeakerOutput::Write(int channel, std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (Channel& c : channels_) {
      // A channel that was removed matches nothing and its samples are dropped.
      if (c.id == channel) c.queue.insert(c.queue.end(), samples.begin(), samples.end());
    }
  }
  if (!started_) {
    started_ = true;
    poster_->Post([self = weak_from_this()] {
      if (auto output = self.lock()) SDL_PauseAudioDevice(output->device_, 0);
    });
  }
}

void SpeakerOutput::SetPlayedListener(PlayedListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener ? std::make_shared<PlayedListener>(std::move(listener)) : nullptr;
}

std::size_t SpeakerOutput::Queued(int channel) const {
  std::lock_guard lock(mutex_);
  for (const Channel& c : channels_) {
    if (c.id == channel) return c.queue.size();
  }
  return 0;
}

void SpeakerOutput::Callback(void* self, Uint8* bytes, int length) {
  static_cast<SpeakerOutput*>(self)->Mix(reinterpret_cast<std::int16_t*>(bytes),
                                         static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

void SpeakerOutput::Mix(std::int16_t* out, std::size_t frames) {
  // Starting from zeros leaves silence wherever the queues run short: a lone queue of 300 samples
  // fills the first 300 of 1024 frames.
  sum_.assign(frames, 0);
  std::vector<std::pair<std::shared_ptr<Link>, std::size_t>> played;
  std::shared_ptr<PlayedListener> listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
    for (Channel& c : channels_) {
      const std::size_t n = std::min(frames, c.queue.size());
      if (n == 0) continue;
      for (std::size_t i = 0; i < n; ++i) sum_[i] += c.queue[i];
      c.queue.erase(c.queue.begin(), c.queue.begin() + static_cast<std::ptrdiff_t>(n));
      played.emplace_back(c.link, n);
    }
  }
  // Clipping comes after the whole sum, held in 32 bits: 30000 + 10000 becomes 32767, while 30000
  // + 10000 - 10000 stays 30000.
  for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<std::int16_t>(std::clamp(sum_[i], -32768, 32767));
  if (listener) {
    poster_->Post([listener, samples = std::vector<std::int16_t>(out, out + frames)] { (*listener)(samples); });
  }
  for (const auto& entry : played) {
    poster_->Post([link = entry.first, n = entry.second] {
      if (link->consumer) link->consumer->OnPlayed(n);
    });
  }
}

}  // namespace mimlow::desktop
