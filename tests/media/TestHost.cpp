/*
 * Gives the player's tests a host whose speaker is a recording. The stream moves queued samples
 * into the host's vector in timed steps on the session's loop and tells its consumer after each
 * one, so sound advances with the same clock as the pictures.
 */
#include "TestHost.h"

#include <deque>
#include <optional>

#include "runtime/Session.h"

namespace mimlow::test {

namespace {

// Takes 10 ms of sound every 10 ms of loop time.
class RecordingStream final : public osp::runtime::PlaybackStream {
 public:
  // A hundredth of a second of samples: 480 at 48 per millisecond.
  static constexpr std::size_t kStep = osp::runtime::kSpeakerRate / 100;

  RecordingStream(osp::runtime::PlaybackConsumer& consumer, std::vector<std::int16_t>& played)
      : consumer_(consumer), played_(played), loop_(osp::runtime::Session::Current()->Loop()) {}
  ~RecordingStream() override {
    // The pending step holds a pointer to this stream and must not run after it.
    if (step_) loop_.Cancel(*step_);
  }

  void Write(std::span<const std::int16_t> samples) override {
    queued_.insert(queued_.end(), samples.begin(), samples.end());
    // At most one step is pending, however many writes come in between.
    if (!step_) Schedule();
  }
  std::size_t Queued() const override { return queued_.size(); }

 private:
  void Schedule() {
    step_ = loop_.PostAfter(std::chrono::milliseconds(10), [this] {
      // Cleared first, so that Schedule can set the next step without losing it.
      step_.reset();
      const std::size_t n = std::min(kStep, queued_.size());
      played_.insert(played_.end(), queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
      queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
      if (!queued_.empty()) Schedule();
      // Has to come last: if it destroys the stream, the destructor cancels the step just
      // scheduled, and no member is touched afterwards.
      consumer_.OnPlayed(n);  // may close this stream
    });
  }

  osp::runtime::PlaybackConsumer& consumer_;
  std::vector<std::int16_t>& played_;
  osp::runtime::EventLoop& loop_;
  std::deque<std::int16_t> queued_;
  std::optional<osp::runtime::EventLoop::TimerId> step_;
};

}  // namespace

osp::runtime::Clock& TestHost::GetClock() {
  if (realTime_) return realClock_;
  return virtualClock_;
}

osp::runtime::Waiter& TestHost::GetWaiter() {
  if (realTime_) return realWaiter_;
  return virtualWaiter_;
}

std::unique_ptr<osp::runtime::CaptureStream> TestHost::OpenCapture(osp::runtime::CaptureConsumer&,
                                                                   std::string& error) {
  error = "no microphone in this test";
  return nullptr;
}

std::unique_ptr<osp::runtime::PlaybackStream> TestHost::OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                                     std::string&) {
  // Every stream appends to the same vector, so it keeps the sound across reopenings.
  return std::make_unique<RecordingStream>(consumer, played_);
}

}  // namespace mimlow::test
