#include "osp/Application.h"
#include "osp/Log.h"

#include "app/Runner.h"
#include "runtime/Session.h"

namespace Osp::App {

using osp::app::Runner;
using osp::runtime::TraceArgs;

Application::Application() = default;
Application::~Application() = default;

result Application::Execute(ApplicationInstanceFactory factory, const Base::Collection::IList* arguments,
                             AppAttributeType attribute) {
  const TraceArgs args(TraceArgs::Name{"factory"},
                       TraceArgs::Name{"IList(" + std::to_string(arguments ? arguments->GetCount() : 0) + ")"},
                       static_cast<int>(attribute));
  osp::runtime::Session* session = osp::runtime::Session::Current();
  if (!session || Runner::Current()) {
    __App_info(__PRETTY_FUNCTION__, __LINE__, "[Error] no platform session to run the application in");
    return E_INVALID_STATE;
  }
  if (auto fault = osp::runtime::InjectedFault("Application::Execute")) {
    return osp::runtime::TraceResult("Application::Execute", args, *fault);
  }
  if (!factory) return osp::runtime::TraceResult("Application::Execute", args, E_INVALID_ARG);
  Application* application = factory();
  if (!application) {
    __App_info(__PRETTY_FUNCTION__, __LINE__, "[Error] the application factory made no application");
    return osp::runtime::TraceResult("Application::Execute", args, E_INIT_FAILED);
  }
  result outcome;
  {
    Runner runner(*session, *application);
    outcome = runner.Run();
  }
  delete application;
  return osp::runtime::TraceResult("Application::Execute", args, outcome);
}

Application* Application::GetInstance() {
  Runner* runner = Runner::Current();
  osp::runtime::TraceNamed("Application::GetInstance", TraceArgs(), runner ? "Application" : "null");
  return runner ? &runner->GetApplication() : nullptr;
}

AppFrame* Application::GetAppFrame() const {
  Runner* runner = Runner::Current();
  osp::runtime::TraceNamed("Application::GetAppFrame", TraceArgs(), runner ? "AppFrame" : "null");
  return runner ? &runner->GetAppFrame() : nullptr;
}

AppResource* Application::GetAppResource() const {
  Runner* runner = Runner::Current();
  osp::runtime::TraceNamed("Application::GetAppResource", TraceArgs(), runner ? "AppResource" : "null");
  return runner ? &runner->GetAppResource() : nullptr;
}

result Application::Terminate() {
  Runner* runner = Runner::Current();
  if (!runner) return osp::runtime::TraceResult("Application::Terminate", TraceArgs(), E_INVALID_STATE);
  runner->RequestTermination();
  return osp::runtime::TraceResult("Application::Terminate", TraceArgs(), E_SUCCESS);
}

}  // namespace Osp::App
