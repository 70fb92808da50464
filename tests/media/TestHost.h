// A host for the player's tests: a real or a virtual clock, no display or
// microphone, and a speaker whose output takes what it is given in small
// steps of loop time and keeps every sample.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Host.h"

namespace mimlow::test {

class TestHost final : public osp::runtime::Host {
 public:
  explicit TestHost(bool realTime) : realTime_(realTime) {}

  // Everything the speaker's output took, in order.
  const std::vector<std::int16_t>& Played() const { return played_; }

  osp::runtime::Clock& GetClock() override;
  osp::runtime::Waiter& GetWaiter() override;
  void Attach(osp::runtime::EventLoop&, osp::runtime::HostEvents&) override {}
  void Detach() override {}
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture>) override {}
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer&,
                                                           std::string& error) override;
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                             std::string& error) override;

 private:
  bool realTime_;
  osp::runtime::RealClock realClock_;
  osp::runtime::RealWaiter realWaiter_{realClock_};
  osp::runtime::VirtualClock virtualClock_;
  osp::runtime::VirtualWaiter virtualWaiter_{virtualClock_};
  std::vector<std::int16_t> played_;
};

}  // namespace mimlow::test
