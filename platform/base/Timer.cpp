#include "osp/Timer.h"

#include "runtime/Session.h"

namespace Osp::Base::Runtime {

using osp::runtime::Session;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

Timer::Timer() = default;

Timer::~Timer() {
  if (armed_) {
    if (Session* s = Session::Current()) s->Loop().Cancel(scheduled_);
  }
}

result Timer::Construct(const ITimerEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"ITimerEventListener"});
  if (auto fault = osp::runtime::InjectedFault("Timer::Construct")) return TraceResult("Timer::Construct", args, *fault);
  if (listener_) return TraceResult("Timer::Construct", args, E_INVALID_STATE);
  listener_ = const_cast<ITimerEventListener*>(&listener);
  return TraceResult("Timer::Construct", args, E_SUCCESS);
}

result Timer::Start(int milliseconds) {
  const TraceArgs args(milliseconds);
  if (auto fault = osp::runtime::InjectedFault("Timer::Start")) return TraceResult("Timer::Start", args, *fault);
  Session* session = Session::Current();
  if (!listener_ || !session) return TraceResult("Timer::Start", args, E_INVALID_STATE);
  if (milliseconds < 0) return TraceResult("Timer::Start", args, E_INVALID_ARG);
  if (armed_) return TraceResult("Timer::Start", args, E_INVALID_STATE);
  armed_ = true;
  scheduled_ = session->Loop().PostAfter(std::chrono::milliseconds(milliseconds), [this] { Expire(); });
  return TraceResult("Timer::Start", args, E_SUCCESS);
}

result Timer::Cancel() {
  const TraceArgs args;
  if (auto fault = osp::runtime::InjectedFault("Timer::Cancel")) return TraceResult("Timer::Cancel", args, *fault);
  if (armed_) {
    if (Session* s = Session::Current()) s->Loop().Cancel(scheduled_);
    armed_ = false;
  }
  return TraceResult("Timer::Cancel", args, E_SUCCESS);
}

void Timer::Expire() {
  armed_ = false;
  osp::runtime::TraceEvent("ITimerEventListener::OnTimerExpired", TraceArgs(TraceArgs::Name{"Timer"}));
  listener_->OnTimerExpired(*this);
}

}  // namespace Osp::Base::Runtime
