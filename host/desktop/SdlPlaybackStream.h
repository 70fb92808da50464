// The speaker: one SDL output device at 48000 Hz signed 16-bit mono. The
// event thread fills a small queue that the device thread empties; samples
// the device took are reported played once it has had time to play them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "AudioDevices.h"
#include "DeviceRemoval.h"
#include "Volume.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"

namespace mimlow::desktop {

// What the speaker plays, for a recording: while `on`, each buffer the device
// plays (silence included) reaches `listener` on the event thread, with how
// many frames the device holds until its last sample is heard. The listener
// is set before any stream uses the tap.
struct PlayedTap {
  std::atomic<bool> on{false};
  std::function<void(const std::vector<std::int16_t>&, std::size_t held)> listener;
};

class SdlPlaybackStream final : public osp::runtime::PlaybackStream {
 public:
  // Null, with the reason, when the device cannot be opened. The device
  // starts with the first write; what it plays is scaled by `volume`.
  static std::unique_ptr<SdlPlaybackStream> Open(const osp::runtime::GuardedPoster::Handle& loop, DeviceRemoval& removal,
                                                 osp::runtime::PlaybackConsumer& consumer,
                                                 const std::optional<std::string>& device, std::string& error,
                                                 std::shared_ptr<PlayedTap> tap = nullptr,
                                                 std::shared_ptr<const Volume> volume = nullptr);
  ~SdlPlaybackStream() override;

  void Write(std::span<const std::int16_t> samples) override;
  std::size_t Queued() const override;
  std::size_t TakenAhead() const override { return held_; }
  std::size_t SilenceAhead() const override;
  std::size_t Drop() override;

 private:
  // Samples of ours the device took in one callback, and where the device
  // stood just after them, counted in frames handed to it (silence too).
  struct Taken {
    std::uint64_t end;
    std::size_t count;
  };

  SdlPlaybackStream(const osp::runtime::GuardedPoster::Handle& loop, osp::runtime::PlaybackConsumer& consumer);
  static void Callback(void* self, Uint8* bytes, int length);
  void Fill(std::int16_t* out, std::size_t frames);
  void FillFromQueue(std::int16_t* out, std::size_t frames);

  AudioSubsystem audio_;
  // The tap hears the last buffers even after the stream has gone; the
  // consumer does not.
  osp::runtime::GuardedPoster::Handle loop_;
  std::shared_ptr<PlayedTap> tap_;
  std::shared_ptr<const Volume> volume_;
  osp::runtime::PlaybackConsumer& consumer_;
  osp::runtime::GuardedPoster poster_;
  DeviceRemoval* removal_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;  // event thread only
  // Frames handed to the device that it may not have played yet: the buffer
  // it was just given, and what the driver or sound server holds.
  std::size_t held_ = 0;
  // Silence the device starts with.
  std::size_t primer_ = 0;
  // Frames the device takes in one callback.
  std::size_t buffer_ = 0;

  mutable std::mutex mutex_;
  std::deque<std::int16_t> queue_;  // guarded by mutex_
  std::deque<Taken> taken_;         // guarded by mutex_; not yet reported played
  std::size_t takenCount_ = 0;      // guarded by mutex_; the sum of taken_
  std::size_t unreported_ = 0;      // guarded by mutex_; played, not yet told
  std::uint64_t handed_ = 0;        // guarded by mutex_
  bool flowing_ = false;            // guarded by mutex_: ours have begun
};

}  // namespace mimlow::desktop
