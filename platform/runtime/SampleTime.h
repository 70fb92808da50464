// Clock time and sample counts at a stream's rate, one way and back. Whole
// seconds and the rest are worked apart, so that a run of days does not
// overflow; what is left over rounds toward zero.
#pragma once

#include <cstdint>

#include "runtime/Clock.h"

namespace osp::runtime {

constexpr std::int64_t SamplesIn(Duration d, int rate) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  return d.count() / kSecond * rate + d.count() % kSecond * rate / kSecond;
}

constexpr Duration DurationOf(std::int64_t samples, int rate) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  return Duration(samples / rate * kSecond + samples % rate * kSecond / rate);
}

}  // namespace osp::runtime
