#include "osp/SystemTime.h"

#include "runtime/Session.h"

namespace Osp::System {

result SystemTime::GetTicks(long long& ticks) {
  const osp::runtime::TraceArgs args(osp::runtime::TraceArgs::Name{"ticks"});
  if (auto fault = osp::runtime::InjectedFault("SystemTime::GetTicks")) {
    return osp::runtime::TraceResult("SystemTime::GetTicks", args, *fault);
  }
  osp::runtime::Session* session = osp::runtime::Session::Current();
  if (!session) return osp::runtime::TraceResult("SystemTime::GetTicks", args, E_INVALID_STATE);
  ticks = session->GetHost().GetClock().Ticks();
  return osp::runtime::TraceResult("SystemTime::GetTicks", args, E_SUCCESS);
}

}  // namespace Osp::System
