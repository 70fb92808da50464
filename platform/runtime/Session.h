// One run of the platform: the host it runs on, its event loop, log, trace,
// resource folder and injected faults. The launcher (or a test) makes one
// before it calls the application's entry, and the platform's services find
// it through Session::Current().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <optional>
#include <string>

#include "runtime/EventLoop.h"
#include "runtime/Faults.h"
#include "runtime/Host.h"
#include "runtime/LineSink.h"
#include "runtime/Logger.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"

namespace osp::runtime {

struct SessionOptions {
  std::filesystem::path resourceRoot;
  LineSink* log = nullptr;    // standard error when null
  LineSink* trace = nullptr;  // no trace when null
};

class Session {
 public:
  Session(Host& host, const SessionOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session being run, or null outside one.
  static Session* Current();

  Host& GetHost() { return host_; }
  EventLoop& Loop() { return loop_; }
  Faults& GetFaults() { return faults_; }
  Tracer& GetTracer() { return tracer_; }
  Logger& GetLogger() { return logger_; }
  const Resources& GetResources() const { return resources_; }
  Time Now() const { return host_.GetClock().Now(); }

  // One object of type T for the session, made on first use and destroyed
  // with the session, before the host it may use.
  template <typename T>
  T& Service() {
    auto& slot = services_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(new T(host_), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

  // Hooks that run when the application's run ends, so that devices it never
  // released stop their streams and workers.
  using HookId = std::uint64_t;
  HookId AtRunEnd(std::function<void()> hook);
  void CancelRunEnd(HookId id);
  void EndRun();

 private:
  Host& host_;
  EventLoop loop_;
  Faults faults_;
  Tracer tracer_;
  Logger logger_;
  Resources resources_;
  std::map<std::type_index, std::shared_ptr<void>> services_;
  std::map<HookId, std::function<void()>> runEndHooks_;
  HookId nextHook_ = 1;
};

}  // namespace osp::runtime
