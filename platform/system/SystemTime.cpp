/*
 * Reads the tick count from the current session's host clock inside a traced call; without a
 * session it returns E_INVALID_STATE and leaves `ticks` unchanged.
 */
#include "osp/SystemTime.h"

#include "runtime/Call.h"
#include "runtime/Session.h"

namespace Osp::System {

result SystemTime::GetTicks(long long& ticks) {
  const osp::runtime::TraceArgs args(osp::runtime::TraceArgs::Name{"ticks"});
  return osp::runtime::TracedCall("SystemTime::GetTicks", args, [&] {
    osp::runtime::Session* session = osp::runtime::Session::Current();
    if (!session) return E_INVALID_STATE;
    ticks = session->GetHost().GetClock().Ticks();
    return E_SUCCESS;
  });
}

}  // namespace Osp::System
