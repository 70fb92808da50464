#include "osp/Math.h"

#include <random>

#include "runtime/Call.h"

namespace Osp::Base::Utility {

namespace {

// One generator for the process; only the event thread draws from it.
std::mt19937& Generator() {
  static std::mt19937 generator(1);
  return generator;
}

}  // namespace

void Math::Srand(unsigned int seed) {
  osp::runtime::Call("Math::Srand", osp::runtime::TraceArgs(seed)).ReturnVoid();
  Generator().seed(seed);
}

int Math::Rand() {
  const osp::runtime::Call call("Math::Rand");
  // An injected "fault" here is the value to draw, so tests can pick either
  // parity without searching for seeds.
  if (auto forced = call.InjectedFault()) return call.ReturnValue(static_cast<int>(*forced & 0x7FFFFFFFu));
  return call.ReturnValue(static_cast<int>(Generator()() >> 1));
}

}  // namespace Osp::Base::Utility
