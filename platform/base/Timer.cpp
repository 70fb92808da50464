/*
 * Runs one-shot timers on the current session's event loop. Construct sets the listener, Start
 * posts the expiry, and Expire hands it to the listener; a repeating timer has to call Start
 * again.
 */
#include "osp/Timer.h"

#include "base/TimerInternals.h"
#include "runtime/Call.h"
#include "runtime/Session.h"

namespace Osp::Base::Runtime {

using osp::runtime::Session;
using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

namespace {

void Expire(Timer& timer) {
  Timer::Internals& internals = timer.GetInternals();
  // Cleared before the callback so that the listener can restart the timer from inside it;
  // otherwise Start would return E_INVALID_STATE.
  internals.armed = false;
  osp::runtime::DeliverEvent("ITimerEventListener::OnTimerExpired", TraceArgs(TraceArgs::Name{"Timer"}),
                             [&] { internals.listener->OnTimerExpired(timer); });
}

}  // namespace

Timer::Timer() : internals_(std::make_unique<Internals>()) {}

// The posted callback captures this, so a pending expiry has to be cancelled before the timer goes
// away.
Timer::~Timer() { internals_->Disarm(); }

result Timer::Construct(const ITimerEventListener& listener) {
  return TracedCall("Timer::Construct", TraceArgs(TraceArgs::Name{"ITimerEventListener"}), [&] {
    if (internals_->listener) return E_INVALID_STATE;
    internals_->listener = const_cast<ITimerEventListener*>(&listener);
    return E_SUCCESS;
  });
}

result Timer::Start(int milliseconds) {
  return TracedCall("Timer::Start", TraceArgs(milliseconds), [&] {
    Session* session = Session::Current();
    if (!internals_->listener || !session) return E_INVALID_STATE;
    if (milliseconds < 0) return E_INVALID_ARG;
    // A timer left armed by an ended run does not count as armed, so it can start again.
    if (internals_->IsArmed()) return E_INVALID_STATE;
    internals_->armed = true;
    internals_->run = session->Serial();
    internals_->scheduled = session->Loop().PostAfter(std::chrono::milliseconds(milliseconds), [this] { Expire(*this); });
    return E_SUCCESS;
  });
}

result Timer::Cancel() {
  return TracedCall("Timer::Cancel", TraceArgs(), [&] {
    internals_->Disarm();
    return E_SUCCESS;
  });
}

}  // namespace Osp::Base::Runtime
