// The headless microphone stream, on the virtual clock: it delivers what the
// timeline holds every tenth of a second, and can be told when its device
// goes away. (The speaker is a runtime::PacedOutput.)
#pragma once

#include <optional>
#include <vector>

#include "EchoPath.h"
#include "Microphone.h"
#include "runtime/EventLoop.h"
#include "runtime/Host.h"

namespace mimlow::headless {

class HeadlessCaptureStream final : public osp::runtime::CaptureStream {
 public:
  static constexpr std::chrono::milliseconds kTick{100};

  HeadlessCaptureStream(osp::runtime::EventLoop& loop, const Microphone& microphone, EchoPath* echo,
                        osp::runtime::CaptureConsumer& consumer, std::optional<osp::runtime::Time> loseAt = {});
  ~HeadlessCaptureStream() override;

 private:
  void Tick();
  void Lose();

  osp::runtime::EventLoop& loop_;
  const Microphone& microphone_;
  EchoPath* echo_;
  osp::runtime::CaptureConsumer& consumer_;
  std::int64_t next_;
  osp::runtime::EventLoop::TimerId timer_;
  std::optional<osp::runtime::EventLoop::TimerId> loss_;
};

}  // namespace mimlow::headless
