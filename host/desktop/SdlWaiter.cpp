#include "SdlWaiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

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

SdlWaiter::~SdlWaiter() {
  if (polling_) {
    SDL_SetEventFilter(nullptr, nullptr);
    close(wakeFd_);
  }
}

void SdlWaiter::PollConnection(int connection, std::function<bool()> queued) {
  if (polling_ || connection < 0) return;
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return;
  connection_ = connection;
  queued_ = std::move(queued);
  // Setting a filter empties SDL's queue: what is in it is kept first.
  SDL_PumpEvents();
  {
    std::lock_guard lock(arrivedMutex_);
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) arrived_.push_back(event);
  }
  polling_ = true;
  SDL_SetEventFilter(&SdlWaiter::KeepFromOtherThreads, this);
}

int SdlWaiter::KeepFromOtherThreads(void* self, SDL_Event* event) {
  auto& waiter = *static_cast<SdlWaiter*>(self);
  if (std::this_thread::get_id() == waiter.loopThread_) return 1;
  {
    std::lock_guard lock(waiter.arrivedMutex_);
    waiter.arrived_.push_back(*event);
  }
  // Always a write: the one wake-up outstanding may be an event pushed to
  // SDL's queue before polling began.
  const std::uint64_t one = 1;
  (void)!write(waiter.wakeFd_, &one, sizeof one);
  return 0;
}

bool SdlWaiter::Wait(std::optional<osp::runtime::Time> deadline) {
  if (!polling_) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, TimeoutMs(clock_, deadline)) == 1) {
      Dispatch(event);
      while (SDL_PollEvent(&event) == 1) Dispatch(event);
    }
    return true;
  }
  // What the loop's tasks read from the display meanwhile is in SDL's hands,
  // not on the connection: it is handed over before sleeping, and the loop
  // comes back here only once its tasks are done.
  if (DispatchArrived(connectionReadable_ || queued_())) return true;
  pollfd watched[] = {{wakeFd_, POLLIN, 0}, {connection_, POLLIN, 0}};
  if (poll(watched, 2, TimeoutMs(clock_, deadline)) > 0) {
    if (watched[0].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!read(wakeFd_, &count, sizeof count);
      wakePending_ = false;
    }
    connectionReadable_ = watched[1].revents != 0;
  }
  DispatchArrived(connectionReadable_ || queued_());
  return true;
}

bool SdlWaiter::DispatchArrived(bool fromDisplay) {
  std::vector<SDL_Event> arrived;
  {
    std::lock_guard lock(arrivedMutex_);
    arrived.swap(arrived_);
  }
  for (const SDL_Event& event : arrived) Dispatch(event);
  // SDL reads all the connection holds.
  if (fromDisplay) {
    SDL_PumpEvents();
    connectionReadable_ = false;
  }
  SDL_Event event;
  bool any = !arrived.empty();
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    Dispatch(event);
    any = true;
  }
  return any;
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
  if (polling_) {
    const std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    return;
  }
  SDL_Event event{};
  event.type = wakeEvent_;
  if (SDL_PushEvent(&event) != 1) wakePending_ = false;
}

}  // namespace mimlow::desktop
