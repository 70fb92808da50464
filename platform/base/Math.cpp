#include "osp/Math.h"

#include <random>

#include "runtime/Call.h"
#include "runtime/Session.h"

namespace Osp::Base::Utility {

void Math::Srand(unsigned int seed) {
  osp::runtime::Call("Math::Srand", osp::runtime::TraceArgs(seed)).ReturnVoid();
  if (auto* session = osp::runtime::Session::Current()) session->Random().seed(seed);
}

int Math::Rand() {
  const osp::runtime::Call call("Math::Rand");
  // An injected "fault" here is the value to draw, so tests can pick either
  // parity without searching for seeds.
  if (auto forced = call.InjectedFault()) return call.ReturnValue(static_cast<int>(*forced & 0x7FFFFFFFu));
  auto* session = osp::runtime::Session::Current();
  return call.ReturnValue(session ? static_cast<int>(session->Random()() >> 1) : 0);
}

}  // namespace Osp::Base::Utility
