#include "osp/Math.h"

#include <random>

#include "runtime/Session.h"

namespace Osp::Base::Utility {

namespace {

// One generator for the process; only the event thread draws from it.
std::mt19937& Generator() {
  static std::mt19937 generator(1);
  return generator;
}

}  // namespace

void Math::Srand(unsigned int seed) {
  osp::runtime::TraceVoid("Math::Srand", osp::runtime::TraceArgs(seed));
  Generator().seed(seed);
}

int Math::Rand() {
  const osp::runtime::TraceArgs args;
  // An injected "fault" here is the value to draw, so tests can pick either
  // parity without searching for seeds.
  if (auto forced = osp::runtime::InjectedFault("Math::Rand")) {
    return osp::runtime::TraceValue("Math::Rand", args, static_cast<int>(*forced & 0x7FFFFFFFu));
  }
  const int value = static_cast<int>(Generator()() >> 1);
  return osp::runtime::TraceValue("Math::Rand", args, value);
}

}  // namespace Osp::Base::Utility
