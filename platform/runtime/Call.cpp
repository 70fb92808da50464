/*
 * Ties calls and callbacks to the current session, taking injected faults from it and sending
 * trace lines to its tracer. With no session there is no fault and no trace, and Return still
 * hands back its result.
 */
#include "runtime/Call.h"

#include "runtime/Session.h"

namespace osp::runtime {

std::optional<result> InjectedFault(std::string_view operation) {
  Session* s = Session::Current();
  return s ? s->GetFaults().Take(operation) : std::nullopt;
}

// Qualified, because the plain name would find this member again.
std::optional<result> Call::InjectedFault() const { return runtime::InjectedFault(operation_); }

result Call::Return(result r) const {
  Trace(std::to_string(r));
  return r;
}

void Call::ReturnVoid() const {
  if (Session* s = Session::Current()) s->GetTracer().CallVoid(operation_, args_);
}

void Call::Trace(std::string_view resultText) const {
  if (Session* s = Session::Current()) s->GetTracer().Call(operation_, args_, resultText);
}

void detail::TraceEvent(std::string_view callback, const TraceArgs& args) {
  if (Session* s = Session::Current()) s->GetTracer().Event(callback, args);
}

}  // namespace osp::runtime
