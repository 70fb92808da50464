#include "runtime/GuardedPoster.h"

namespace osp::runtime {

// The lock orders a post from another thread against the poster's going on
// the event thread. Only the outermost poster holds the loop: once it has
// gone, the loop may be gone too.
struct GuardedPosterState {
  std::mutex mutex;
  bool revoked = false;
  EventLoop* loop = nullptr;
  std::shared_ptr<GuardedPosterState> outer;

  bool Revoked() {
    std::lock_guard lock(mutex);
    return revoked;
  }
};

namespace {

using State = GuardedPosterState;

bool Live(const State& state) {
  for (State* s = const_cast<State*>(&state); s; s = s->outer.get()) {
    if (s->Revoked()) return false;
  }
  return true;
}

State& Root(State& state) {
  State* s = &state;
  while (s->outer) s = s->outer.get();
  return *s;
}

EventLoop::Task Guarded(std::shared_ptr<State> state, EventLoop::Task task) {
  return [state = std::move(state), task = std::move(task)] {
    if (Live(*state)) task();
  };
}

void PostGuarded(const std::shared_ptr<State>& state, EventLoop::Task task) {
  // Dropped here already when it is known; the check as it runs decides.
  if (!state || !Live(*state)) return;
  State& root = Root(*state);
  std::lock_guard lock(root.mutex);
  if (!root.revoked && root.loop) root.loop->Post(Guarded(state, std::move(task)));
}

}  // namespace

GuardedPoster::GuardedPoster(EventLoop& loop) : state_(std::make_shared<GuardedPosterState>()) {
  state_->loop = &loop;
}

GuardedPoster::GuardedPoster(const Handle& outer) : state_(std::make_shared<GuardedPosterState>()) {
  state_->outer = outer.state_;
}

GuardedPoster::~GuardedPoster() { Revoke(); }

void GuardedPoster::Post(Task task) const { PostGuarded(state_, std::move(task)); }

EventLoop::TimerId GuardedPoster::PostAt(Time due, Task task) const {
  // Only the event thread revokes, so what it finds here holds while it
  // schedules. Id 0 is no timer's: cancelling it does nothing.
  State& root = Root(*state_);
  if (!Live(*state_) || !root.loop) return 0;
  return root.loop->PostAt(due, Guarded(state_, std::move(task)));
}

GuardedPoster::Task GuardedPoster::Guard(Task task) const { return Guarded(state_, std::move(task)); }

void GuardedPoster::Revoke() {
  std::lock_guard lock(state_->mutex);
  state_->revoked = true;
}

void GuardedPoster::Handle::Post(Task task) const { PostGuarded(state_, std::move(task)); }

}  // namespace osp::runtime
