// The speaker: one SDL output device at 48000 Hz signed 16-bit mono, shared
// by every open playback stream. Each stream has a small queue that the
// event thread fills; the device thread mixes what the queues hold and posts
// back how much it took from each.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AudioDevices.h"
#include "LoopPoster.h"
#include "runtime/Host.h"

namespace mimlow::desktop {

class SpeakerOutput : public std::enable_shared_from_this<SpeakerOutput> {
 public:
  using Link = ConsumerLink<osp::runtime::PlaybackConsumer>;

  // Null, with the reason, when the device cannot be opened. The device
  // stays paused until there is something to play, and starts on the loop
  // turn after the first write, so streams written in one turn start together.
  static std::shared_ptr<SpeakerOutput> Open(std::shared_ptr<LoopPoster> poster,
                                             const std::optional<std::string>& device, std::string& error);
  ~SpeakerOutput();
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  // Event thread: a stream's queue, from Add until Remove.
  int Add(std::shared_ptr<Link> link);
  void Remove(int channel);
  void Write(int channel, std::span<const std::int16_t> samples);
  std::size_t Queued(int channel) const;
  // The device went away: every stream's consumer is told.
  void ReportLost();
  // Event thread: while set, every buffer the device plays (silence
  // included) is posted to `listener` on the event thread, for recordings.
  using PlayedListener = std::function<void(const std::vector<std::int16_t>&)>;
  void SetPlayedListener(PlayedListener listener);

 private:
  struct Channel {
    int id;
    std::deque<std::int16_t> queue;
    std::shared_ptr<Link> link;
  };

  explicit SpeakerOutput(std::shared_ptr<LoopPoster> poster) : poster_(std::move(poster)) {}
  static void Callback(void* self, Uint8* bytes, int length);
  void Mix(std::int16_t* out, std::size_t frames);

  AudioSubsystem audio_;
  std::shared_ptr<LoopPoster> poster_;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;  // event thread only
  int nextChannel_ = 1;   // event thread only

  mutable std::mutex mutex_;
  std::vector<Channel> channels_;  // guarded by mutex_
  std::shared_ptr<PlayedListener> listener_;  // guarded by mutex_
  std::vector<std::int32_t> sum_;  // device thread only
};

}  // namespace mimlow::desktop
