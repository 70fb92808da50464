// The inside of a playback device: its state and the chunks written to it.
// While it plays it is a source of the speaker; each chunk's end is reported
// by what the output has played, with just enough still queued that the
// next chunk arrives before the output runs dry.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "media/Speaker.h"
#include "osp/AudioOut.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Session.h"

namespace osp::media {

class PlaybackDevice final : public SpeakerSource {
 public:
  PlaybackDevice(runtime::Session& session, Osp::Media::AudioOut& device,
                  Osp::Media::IAudioOutEventListener& listener);
  ~PlaybackDevice() override;

  Osp::Media::AudioOutState State() const { return state_; }
  result Prepare();
  result Write(const Osp::Base::ByteBuffer& chunk);
  result Start();
  result Stop();
  result Reset();
  result Unprepare();

  // Chunks written whose end has not yet been reported.
  int Outstanding() const { return outstanding_; }

  // SpeakerSource
  std::size_t Available() const override { return available_; }
  bool Waiting() const override { return state_ == Osp::Media::AUDIOOUT_STATE_PLAYING; }
  void MixInto(std::span<std::int32_t> out) override;
  void OnOutputLost() override;

  // A playback device appeared: a session interrupted by a lost one hears
  // that it is released.
  void OnDeviceAdded();

 private:
  // The end of the chunk that ends at stream position `end` is told once the
  // output has nearly played it (see Speaker::WhenPlayed).
  void ReportEndOnceHeard(std::uint64_t end);
  void Drop();

  runtime::Session& session_;
  const std::uint64_t sessionSerial_;
  Osp::Media::AudioOut& device_;
  Osp::Media::IAudioOutEventListener& listener_;
  Osp::Media::AudioOutState state_ = Osp::Media::AUDIOOUT_STATE_INITIALIZED;
  std::deque<std::vector<std::uint8_t>> chunks_;
  std::size_t offset_ = 0;  // into the front chunk
  std::size_t available_ = 0;
  int outstanding_ = 0;
  bool interrupted_ = false;
  // Ends reported after a reset belong to chunks that no longer exist.
  std::uint64_t generation_ = 0;
  runtime::GuardedPoster later_;
};

}  // namespace osp::media
