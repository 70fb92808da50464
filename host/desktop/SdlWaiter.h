// The desktop loop's sleep: window input and posted tasks wake it alike, and
// an idle window costs nothing.
#pragma once

#include <SDL_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/EventLoop.h"

namespace mimlow::desktop {

class SdlWaiter final : public osp::runtime::Waiter {
 public:
  using Handler = std::function<void(const SDL_Event&)>;

  // Must be made on the thread that runs the loop and owns the window.
  SdlWaiter(const osp::runtime::RealClock& clock, Handler handler);
  ~SdlWaiter() override;
  SdlWaiter(const SdlWaiter&) = delete;
  SdlWaiter& operator=(const SdlWaiter&) = delete;

  // From now on the loop sleeps in poll(2) on the display's connection
  // (`connection`, its file descriptor) and a descriptor of its own, which
  // a wake-up from another thread writes to. Without this it sleeps in SDL's
  // event wait, which another thread wakes by sending an event through the
  // display server: a round trip and a flush of the connection each time.
  // `queued` says whether events have been read from the connection and
  // not yet taken (as drawing may read them); SDL is asked to take events
  // only then or when the connection has more, since each time it looks
  // it also reads from the connection.
  void PollConnection(int connection, std::function<bool()> queued);

  // Sleeps until an SDL event arrives, Wake() is called or the deadline
  // passes; hands every event that arrived to the handler.
  bool Wait(std::optional<osp::runtime::Time> deadline) override;
  void Wake() override;

 private:
  // Events pushed on other threads while the loop polls are kept here, not
  // in SDL's queue, which poll(2) cannot see.
  static int KeepFromOtherThreads(void* self, SDL_Event* event);
  // Hands over what has arrived, with what the display sent when
  // `fromDisplay`; false when nothing had.
  bool DispatchArrived(bool fromDisplay);
  void Dispatch(const SDL_Event& event);

  const osp::runtime::RealClock& clock_;
  Handler handler_;
  Uint32 wakeEvent_;
  std::thread::id loopThread_;
  int wakeFd_ = -1;
  // The loop thread's: the display connection, whether it may hold events
  // that SDL has not taken.
  int connection_ = -1;
  std::function<bool()> queued_;
  bool connectionReadable_ = true;
  std::atomic<bool> polling_{false};
  // One wake-up outstanding at a time, however many threads post.
  std::atomic<bool> wakePending_{false};
  std::mutex arrivedMutex_;
  std::vector<SDL_Event> arrived_;
};

}  // namespace mimlow::desktop
