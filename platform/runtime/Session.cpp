#include "runtime/Session.h"

#include <cassert>

// The speaker is part of every run, so the session makes it.
#include "media/Speaker.h"

namespace osp::runtime {

namespace {
Session* current = nullptr;
std::uint64_t sessionsMade = 0;  // sessions are made on the event thread, one at a time
}

Session::Session(Host& host, const SessionOptions& options)
    : host_(host),
      serial_(++sessionsMade),
      loop_(host.GetClock(), host.GetWaiter()),
      logger_(options.log),
      resources_(options.resourceRoot) {
  assert(current == nullptr && "one session at a time");
  tracer_.SetSink(options.trace);
  speaker_ = std::make_unique<media::Speaker>(host_, loop_);
  current = this;
}

Session::~Session() {
  // Freed while everything they may reach still stands.
  kept_.clear();
  speaker_.reset();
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

bool Session::IsCurrent(std::uint64_t serial) { return current && current->serial_ == serial; }

}  // namespace osp::runtime
