// The desktop loop's sleep: blocks in SDL's event queue, so window input and
// posted tasks wake it alike, and an idle window costs nothing.
#pragma once

#include <SDL_events.h>

#include <atomic>
#include <functional>
#include <thread>

#include "runtime/EventLoop.h"

namespace mimlow::desktop {

class SdlWaiter final : public osp::runtime::Waiter {
 public:
  using Handler = std::function<void(const SDL_Event&)>;

  // Must be made on the thread that runs the loop and owns the window.
  SdlWaiter(const osp::runtime::RealClock& clock, Handler handler);

  // Sleeps until an SDL event arrives, Wake() is called or the deadline
  // passes; hands every event that arrived to the handler.
  bool Wait(std::optional<osp::runtime::Time> deadline) override;
  void Wake() override;

 private:
  void Dispatch(const SDL_Event& event);

  const osp::runtime::RealClock& clock_;
  Handler handler_;
  Uint32 wakeEvent_;
  std::thread::id loopThread_;
  // One wake-up in SDL's queue at a time, however many threads post.
  std::atomic<bool> wakePending_{false};
};

}  // namespace mimlow::desktop
