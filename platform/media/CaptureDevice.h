// The inside of a capture device: its state, the buffers the application
// queued, and the host capture stream that fills them while it records.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "osp/AudioIn.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"
#include "runtime/Session.h"

namespace osp::media {

class CaptureDevice final : public runtime::CaptureConsumer {
 public:
  CaptureDevice(runtime::Session& session, Osp::Media::IAudioInEventListener& listener);
  ~CaptureDevice() override;

  Osp::Media::AudioInState State() const { return state_; }
  result Prepare();
  result AddBuffer(Osp::Base::ByteBuffer& buffer);
  result Start();
  result Stop();
  result Reset();
  result Unprepare();

  // runtime::CaptureConsumer
  void OnCaptured(std::span<const std::uint8_t> samples, runtime::Time ago) override;
  void OnCaptureLost(const std::string& reason) override;

  // A capture device appeared: a session interrupted by a lost one hears
  // that it is released, and one that was recording records again.
  void OnDeviceAdded();

 private:
  // What the device takes from `heard`: the speaker's own sound is left out.
  std::span<const std::uint8_t> WithoutSpeaker(std::span<const std::uint8_t> heard, runtime::Time last);
  void CloseStream();
  // Closes the stream from a later task: Stop may come from inside the
  // stream's own delivery.
  void CloseStreamLater();

  runtime::Session& session_;
  const std::uint64_t sessionSerial_;
  Osp::Media::IAudioInEventListener& listener_;
  Osp::Media::AudioInState state_ = Osp::Media::AUDIOIN_STATE_INITIALIZED;
  static constexpr std::uint8_t kSilence = 128;
  std::deque<Osp::Base::ByteBuffer*> queued_;
  std::vector<std::uint8_t> gated_;
  int filled_ = 0;  // bytes of the front buffer that hold new samples
  bool interrupted_ = false;
  // Lost while recording, and not told otherwise since: recording resumes
  // when a device comes back.
  bool resumeOnReturn_ = false;
  std::unique_ptr<runtime::CaptureStream> stream_;
  runtime::Session::HookId runEnd_;
  runtime::GuardedPoster later_;
};

}  // namespace osp::media
