#include "SdlWaiter.h"

#include <climits>

namespace mimlow::desktop {

namespace {

// Milliseconds to the deadline, rounded up so the loop never wakes just
// before its timer is due and has to sleep again.
int TimeoutMs(const osp::runtime::RealClock& clock, std::optional<osp::runtime::Time> deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - clock.Now();
  if (left <= osp::runtime::Duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms >= INT_MAX ? INT_MAX - 1 : static_cast<int>(ms);
}

}  // namespace

SdlWaiter::SdlWaiter(const osp::runtime::RealClock& clock, Handler handler)
    : clock_(clock), handler_(std::move(handler)), wakeEvent_(SDL_RegisterEvents(1)),
      loopThread_(std::this_thread::get_id()) {}

bool SdlWaiter::Wait(std::optional<osp::runtime::Time> deadline) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, TimeoutMs(clock_, deadline)) == 1) {
    Dispatch(event);
    while (SDL_PollEvent(&event) == 1) Dispatch(event);
  }
  return true;
}

void SdlWaiter::Dispatch(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    wakePending_ = false;
    return;
  }
  handler_(event);
}

void SdlWaiter::Wake() {
  // The loop's own thread is not asleep: it looks at its queue before it
  // waits again.
  if (std::this_thread::get_id() == loopThread_) return;
  if (wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  if (SDL_PushEvent(&event) != 1) wakePending_ = false;
}

}  // namespace mimlow::desktop
