#include "osp/PowerManager.h"

#include "app/Runner.h"
#include "runtime/Session.h"

namespace Osp::System {

result PowerManager::SetScreenEventListener(const IScreenEventListener& listener) {
  const osp::runtime::TraceArgs args(osp::runtime::TraceArgs::Name{"IScreenEventListener"});
  if (auto fault = osp::runtime::InjectedFault("PowerManager::SetScreenEventListener")) {
    return osp::runtime::TraceResult("PowerManager::SetScreenEventListener", args, *fault);
  }
  osp::app::Runner* runner = osp::app::Runner::Current();
  if (!runner) return osp::runtime::TraceResult("PowerManager::SetScreenEventListener", args, E_INVALID_STATE);
  runner->SetScreenListener(const_cast<IScreenEventListener*>(&listener));
  return osp::runtime::TraceResult("PowerManager::SetScreenEventListener", args, E_SUCCESS);
}

}  // namespace Osp::System
