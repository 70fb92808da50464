// The browser backend: the screen on the page's canvas, the pointer as the
// finger, the keyboard as the phone's keys, Web Audio for the speaker and
// microphone, on the real clock.
//
// The application's event loop runs on a thread of its own, where it may
// sleep; the page's own thread stays free for the browser. What the page
// sees and hears reaches the loop only as posted tasks.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"

namespace mimlow::web {

class WebPlaybackStream;
class WebCaptureStream;

class WebHost final : public osp::runtime::Host {
 public:
  WebHost() = default;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Any thread (the page's): each becomes a loop task of its own, dropped
  // while no application is attached. Streams are named by the number the
  // page was given when they opened, so reports for a closed one are dropped.
  void PostEvent(std::function<void(osp::runtime::HostEvents&)> event);
  // The speaker's worklet rendered `samples`, heard `latency` samples later.
  void PostRendered(int stream, std::size_t samples, std::size_t latency);
  // age: how long ago the last of the samples was heard.
  void PostCaptured(int stream, std::vector<std::uint8_t> samples, osp::runtime::Time age);
  void PostCaptureLost(int stream, std::string reason);
  // The page may not have the microphone: the open stream is lost, and
  // every later open fails with this reason.
  void RefuseMicrophone(std::string reason);
  // Browsers start sound only after a gesture on the page; until then the
  // speaker cannot be opened, so the platform plays into silence at the
  // output's pace, and leaves that for the page's speaker once it starts,
  // whose output takes `latency` samples to be heard.
  void SoundStarted(std::size_t latency);

  // osp::runtime::Host
  osp::runtime::Clock& GetClock() override { return clock_; }
  osp::runtime::Waiter& GetWaiter() override { return waiter_; }
  void Attach(osp::runtime::EventLoop& loop, osp::runtime::HostEvents& events) override;
  void Detach() override;
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture> picture) override;
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer& consumer,
                                                           std::string& error) override;
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                             std::string& error) override;

 private:
  friend class WebPlaybackStream;
  friend class WebCaptureStream;
  void Post(std::function<void()> task);

  osp::runtime::RealClock clock_;
  osp::runtime::RealWaiter waiter_{clock_};

  std::mutex loopMutex_;
  osp::runtime::GuardedPoster::Handle loop_;  // guarded by loopMutex_; the page thread posts through it
  std::string microphoneRefused_;             // guarded by loopMutex_
  bool soundStarted_ = false;                 // guarded by loopMutex_

  // Event thread only.
  std::optional<osp::runtime::GuardedPoster> poster_;
  osp::runtime::HostEvents* events_ = nullptr;
  WebPlaybackStream* playback_ = nullptr;
  WebCaptureStream* capture_ = nullptr;
  int nextStream_ = 1;
  // Samples from the worklet to the listener, as the page last said.
  std::size_t outputLatency_ = 0;
};

}  // namespace mimlow::web
