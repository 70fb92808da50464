// The one shape of every entry point of the Osp API and of every callback
// into the application. An entry point names its operation once, so the
// name its trace line carries and the name a test injects a fault under
// cannot drift apart.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "osp/Result.h"
#include "runtime/Trace.h"

namespace osp::runtime {

// One call the application made, traced as it returns.
class Call {
 public:
  explicit Call(std::string operation, TraceArgs args = TraceArgs())
      : operation_(std::move(operation)), args_(std::move(args)) {}

  // The result a test injected for this operation, if any; used up as it is
  // taken.
  std::optional<result> InjectedFault() const;

  // Each traces the call with its outcome and hands the outcome back.
  result Return(result r) const;
  void ReturnVoid() const;
  template <typename T>
    requires std::is_integral_v<T>
  T ReturnValue(T value) const {
    if constexpr (std::is_same_v<T, bool>) {
      Trace(value ? "true" : "false");
    } else {
      Trace(std::to_string(value));
    }
    return value;
  }
  // An object handed out, traced as `name`, or as null when there is none.
  template <typename T>
  T* ReturnObject(T* object, std::string_view name) const {
    Trace(object ? name : "null");
    return object;
  }

 private:
  void Trace(std::string_view resultText) const;

  std::string operation_;
  TraceArgs args_;
};

// The shape of every entry point that gives a result: an injected fault
// answers for it, otherwise `body` does the work; either way it is traced.
template <typename Body>
result TracedCall(std::string operation, TraceArgs args, Body&& body) {
  const Call call(std::move(operation), std::move(args));
  if (auto fault = call.InjectedFault()) return call.Return(*fault);
  return call.Return(std::forward<Body>(body)());
}

// The same for an operation on a device whose inside exists only once it is
// constructed: before that, every call fails with E_INVALID_STATE.
template <typename Inside, typename Body>
result DeviceCall(std::string operation, TraceArgs args, const std::unique_ptr<Inside>& inside, Body&& body) {
  return TracedCall(std::move(operation), std::move(args), [&] { return inside ? body(*inside) : E_INVALID_STATE; });
}

// The result a test injected for `operation` where it is no call of the
// application's (a device's own report), if any.
std::optional<result> InjectedFault(std::string_view operation);

namespace detail {
void TraceEvent(std::string_view callback, const TraceArgs& args);
}

// Every callback into the application: traced, then delivered.
template <typename Deliver>
void DeliverEvent(std::string_view callback, const TraceArgs& args, Deliver&& deliver) {
  detail::TraceEvent(callback, args);
  std::forward<Deliver>(deliver)();
}

}  // namespace osp::runtime
