// The web edition's program: the page is the launcher. The application is
// linked in and runs on the browser backend, its resources in the page's
// preloaded file system, its log (and, when asked for, its trace) on the
// console.
#include "ConsoleSink.h"
#include "PageBridge.h"
#include "PageEvents.h"
#include "WebHost.h"
#include "runtime/Session.h"

extern "C" int OspMain(int argc, char* argv[]);

int main() {
  mimlow::web::WebHost host;
  mimlow::web::ConsoleSink log;
  mimlow::web::ConsoleSink trace;
  const bool traced = mimlow::web::page::TraceWanted();
  int status = 0;
  {
    osp::runtime::Session session(host, {"/res", &log, traced ? &trace : nullptr});
    mimlow::web::ConnectPage(&host);
    mimlow::web::page::Connected();
    char name[] = "mimlow";
    char* argv[] = {name, nullptr};
    status = OspMain(1, argv) == 0 ? 0 : 1;
    mimlow::web::ConnectPage(nullptr);
  }
  mimlow::web::page::Ended(status);
  return status;
}
