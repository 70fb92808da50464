#include "runtime/Session.h"

#include <cassert>

namespace osp::runtime {

namespace {
Session* current = nullptr;
}

Session::Session(Host& host, const SessionOptions& options)
    : host_(host), loop_(host.GetClock(), host.GetWaiter()), logger_(options.log), resources_(options.resourceRoot) {
  assert(current == nullptr && "one session at a time");
  tracer_.SetSink(options.trace);
  current = this;
}

Session::~Session() {
  services_.clear();
  current = nullptr;
}

Session::HookId Session::AtRunEnd(std::function<void()> hook) {
  const HookId id = nextHook_++;
  runEndHooks_.emplace(id, std::move(hook));
  return id;
}

void Session::CancelRunEnd(HookId id) { runEndHooks_.erase(id); }

void Session::EndRun() {
  auto hooks = std::move(runEndHooks_);
  runEndHooks_.clear();
  for (auto& [id, hook] : hooks) hook();
}

Session* Session::Current() { return current; }

}  // namespace osp::runtime
