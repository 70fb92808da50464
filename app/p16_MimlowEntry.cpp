// The entry of the application library.
#include "Mimlow.h"
#include "osp/Collection.h"
#include "osp/Log.h"
#include "osp/String.h"

using namespace Osp::Base;
using namespace Osp::Base::Collection;

extern "C" {

__attribute__((visibility("default"))) int OspMain(int argc, char* pArgv[]);

int OspMain(int argc, char* pArgv[]) {
  result r = E_SUCCESS;

  AppLog("Application started.");
  ArrayList* pArgs = new ArrayList();
  pArgs->Construct(10);
  for (int i = 0; i < argc; i++) {
    pArgs->Add(*(new String(pArgv[i])));
  }

  r = Osp::App::Application::Execute(Mimlow::CreateInstance, pArgs, static_cast<Osp::App::AppAttributeType>(1));
  if (IsFailed(r)) {
    AppLogException("Application execution failed-[%s].", GetErrorMessage(r));
    // A code whose low 16 bits are all zero must still read as a failure.
    r = (r & 0x0000FFFF) != 0 ? (r & 0x0000FFFF) : 1;
  }

  pArgs->RemoveAll(true);
  delete pArgs;
  AppLog("Application finished.");

  return static_cast<int>(r);
}

}  // extern "C"
