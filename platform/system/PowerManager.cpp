/*
 * Hands the application's screen listener to the current runner inside a traced call; with no
 * runner it returns E_INVALID_STATE and passes nothing on.
 */
#include "osp/PowerManager.h"

#include "app/Runner.h"
#include "runtime/Call.h"

namespace Osp::System {

result PowerManager::SetScreenEventListener(const IScreenEventListener& listener) {
  const osp::runtime::TraceArgs args(osp::runtime::TraceArgs::Name{"IScreenEventListener"});
  return osp::runtime::TracedCall("PowerManager::SetScreenEventListener", args, [&] {
    osp::app::Runner* runner = osp::app::Runner::Current();
    if (!runner) return E_INVALID_STATE;
    runner->SetScreenListener(const_cast<IScreenEventListener*>(&listener));
    return E_SUCCESS;
  });
}

}  // namespace Osp::System
