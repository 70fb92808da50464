#include "osp/Timer.h"

#include "runtime/Call.h"
#include "runtime/Session.h"

namespace Osp::Base::Runtime {

using osp::runtime::Session;
using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

Timer::Timer() = default;

Timer::~Timer() {
  if (armed_) {
    if (Session* s = Session::Current()) s->Loop().Cancel(scheduled_);
  }
}

result Timer::Construct(const ITimerEventListener& listener) {
  return TracedCall("Timer::Construct", TraceArgs(TraceArgs::Name{"ITimerEventListener"}), [&] {
    if (listener_) return E_INVALID_STATE;
    listener_ = const_cast<ITimerEventListener*>(&listener);
    return E_SUCCESS;
  });
}

result Timer::Start(int milliseconds) {
  return TracedCall("Timer::Start", TraceArgs(milliseconds), [&] {
    Session* session = Session::Current();
    if (!listener_ || !session) return E_INVALID_STATE;
    if (milliseconds < 0) return E_INVALID_ARG;
    if (armed_) return E_INVALID_STATE;
    armed_ = true;
    scheduled_ = session->Loop().PostAfter(std::chrono::milliseconds(milliseconds), [this] { Expire(); });
    return E_SUCCESS;
  });
}

result Timer::Cancel() {
  return TracedCall("Timer::Cancel", TraceArgs(), [&] {
    if (armed_) {
      if (Session* s = Session::Current()) s->Loop().Cancel(scheduled_);
      armed_ = false;
    }
    return E_SUCCESS;
  });
}

void Timer::Expire() {
  armed_ = false;
  osp::runtime::DeliverEvent("ITimerEventListener::OnTimerExpired", TraceArgs(TraceArgs::Name{"Timer"}),
                             [this] { listener_->OnTimerExpired(*this); });
}

}  // namespace Osp::Base::Runtime
