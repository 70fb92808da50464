/*
 * Joins the page's thread to the application's event loop. What the page reports is wrapped in
 * tasks and posted through loop_ under loopMutex_; the tasks then use events_, playback_ and
 * capture_ on the loop's thread, where no lock is needed. Nothing gets through before Attach or
 * after Detach.
 */
#include "WebHost.h"

#include <chrono>

#include "PageBridge.h"
#include "WebStreams.h"

namespace mimlow::web {

using namespace osp::runtime;

void WebHost::Post(std::function<void()> task) {
  std::lock_guard lock(loopMutex_);
  loop_.Post(std::move(task));
}

void WebHost::PostEvent(std::function<void(HostEvents&)> event) {
  Post([this, event = std::move(event)] {
    // Tested when the task runs, not when it is posted, because Detach clears the pointer.
    if (events_) event(*events_);
  });
}

void WebHost::PostRendered(int stream, std::size_t samples, std::size_t latency) {
  Post([this, stream, samples, latency] {
    // The latency is kept even when the report names a closed stream; only the sample count needs
    // a matching number.
    outputLatency_ = latency;
    if (playback_ && playback_->Id() == stream) playback_->Rendered(samples, latency);
  });
}

void WebHost::PostCaptured(int stream, std::vector<std::uint8_t> samples, osp::runtime::Time age) {
  // The page has held the samples for age; the loop may hold them longer.
  const auto posted = std::chrono::steady_clock::now();
  Post([this, stream, samples = std::move(samples), age, posted] {
    // Samples 40 ms old when posted that wait 15 ms for the loop are passed on as 55 ms old.
    if (capture_ && capture_->Id() == stream) capture_->Captured(samples, age + std::chrono::duration_cast<osp::runtime::Time>(std::chrono::steady_clock::now() - posted));
  });
}

void WebHost::PostCaptureLost(int stream, std::string reason) {
  Post([this, stream, reason = std::move(reason)] {
    if (capture_ && capture_->Id() == stream) capture_->Lost(reason);
  });
}

void WebHost::RefuseMicrophone(std::string reason) {
  std::lock_guard lock(loopMutex_);
  microphoneRefused_ = reason;
  // Posts directly, since Post would lock loopMutex_ a second time and hang. An OpenCapture that
  // missed the reason has set capture_ before this task runs, so its stream is still told.
  loop_.Post([this, reason = std::move(reason)] {
    if (capture_) capture_->Lost(reason);
  });
}

void WebHost::SoundStarted(std::size_t latency) {
  {
    std::lock_guard lock(loopMutex_);
    // Set before the event is posted, so an application that answers it by opening the speaker is
    // not turned away.
    soundStarted_ = true;
  }
  Post([this, latency] { outputLatency_ = latency; });
  PostEvent([](HostEvents& events) { events.OnPlaybackDeviceAdded(); });
}

void WebHost::Attach(EventLoop& loop, HostEvents& events) {
  events_ = &events;
  poster_.emplace(loop);
  std::lock_guard lock(loopMutex_);
  // Published last: once the page can post, events_ is already set.
  loop_ = poster_->Share();
}

void WebHost::Detach() {
  {
    std::lock_guard lock(loopMutex_);
    // The handle goes first, so the page can add nothing while the poster is taken down.
    loop_ = {};
  }
  poster_.reset();  // what the page posted meanwhile is dropped
  events_ = nullptr;
}

void WebHost::Present(std::shared_ptr<const ScreenPicture> picture) {
  if (picture) page::ShowFrame(picture->Pixels());
}

std::unique_ptr<CaptureStream> WebHost::OpenCapture(CaptureConsumer& consumer, std::string& error) {
  if (capture_) {
    error = "the microphone is already open";
    return nullptr;
  }
  {
    std::lock_guard lock(loopMutex_);
    if (!microphoneRefused_.empty()) {
      error = microphoneRefused_;
      return nullptr;
    }
  }
  // Both kinds of stream draw from one counter, so a late report cannot match a newer stream. The
  // caller owns the stream; capture_ only points to it.
  auto stream = std::make_unique<WebCaptureStream>(*this, consumer, nextStream_++);
  capture_ = stream.get();
  return stream;
}

std::unique_ptr<PlaybackStream> WebHost::OpenPlayback(PlaybackConsumer& consumer, std::string& error) {
  if (playback_) {
    error = "the speaker is already open";
    return nullptr;
  }
  if (!poster_) {
    error = "no application is attached";
    return nullptr;
  }
  {
    std::lock_guard lock(loopMutex_);
    if (!soundStarted_) {
      error = "the page has no sound until it is tapped";
      return nullptr;
    }
  }
  auto stream = std::make_unique<WebPlaybackStream>(*this, consumer, nextStream_++);
  playback_ = stream.get();
  return stream;
}

}  // namespace mimlow::web
