/*
 * Runs one application from its factory to its deletion and answers questions about the one now
 * running. Execute has a Runner drive the application until its event loop ends. The other calls
 * find that Runner through Runner::Current(), so outside a run the getters return null and
 * Terminate returns E_INVALID_STATE.
 */
#include "osp/Application.h"
#include "osp/Log.h"

#include "app/Runner.h"
#include "runtime/Call.h"
#include "runtime/Session.h"

namespace Osp::App {

using osp::app::Runner;
using osp::runtime::Call;
using osp::runtime::TraceArgs;

Application::Application() = default;
Application::~Application() = default;

result Application::Execute(ApplicationInstanceFactory factory, const Base::Collection::IList* arguments,
                             AppAttributeType attribute) {
  const TraceArgs args(TraceArgs::Name{"factory"},
                       TraceArgs::Name{"IList(" + std::to_string(arguments ? arguments->GetCount() : 0) + ")"},
                       static_cast<int>(attribute));
  osp::runtime::Session* session = osp::runtime::Session::Current();
  // A current Runner means an application is already running in this session, so a nested Execute
  // is turned away before its factory is called.
  if (!session || Runner::Current()) {
    __App_info(__PRETTY_FUNCTION__, __LINE__, "[Error] no platform session to run the application in");
    return E_INVALID_STATE;
  }
  return osp::runtime::TracedCall("Application::Execute", args, [&]() -> result {
    if (!factory) return E_INVALID_ARG;
    Application* application = factory();
    // A factory that returns null gives E_INIT_FAILED, while a missing factory gave E_INVALID_ARG
    // above.
    if (!application) {
      __App_info(__PRETTY_FUNCTION__, __LINE__, "[Error] the application factory made no application");
      return E_INIT_FAILED;
    }
    result outcome;
    {
      // The block destroys the Runner before the application is deleted, since the Runner holds a
      // reference to it.
      Runner runner(*session, *application);
      outcome = runner.Run();
    }
    delete application;
    return outcome;
  });
}

Application* Application::GetInstance() {
  Runner* runner = Runner::Current();
  return Call("Application::GetInstance").ReturnObject(runner ? &runner->GetApplication() : nullptr, "Application");
}

AppFrame* Application::GetAppFrame() const {
  Runner* runner = Runner::Current();
  return Call("Application::GetAppFrame").ReturnObject(runner ? &runner->GetAppFrame() : nullptr, "AppFrame");
}

AppResource* Application::GetAppResource() const {
  Runner* runner = Runner::Current();
  return Call("Application::GetAppResource").ReturnObject(runner ? &runner->GetAppResource() : nullptr, "AppResource");
}

result Application::Terminate() {
  return osp::runtime::TracedCall("Application::Terminate", TraceArgs(), [] {
    Runner* runner = Runner::Current();
    if (!runner) return E_INVALID_STATE;
    // This only asks the loop to quit. OnAppTerminating follows from Runner::Run once the loop has
    // returned, so E_SUCCESS means the end was requested, not reached.
    runner->RequestTermination();
    return E_SUCCESS;
  });
}

}  // namespace Osp::App
