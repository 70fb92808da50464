// When a device goes away during a run, and when it comes back: lets a run
// lose its microphone or speaker at a chosen moment, on machines whose
// devices cannot be unplugged at will. Times are from the start of the run.
#pragma once

#include <optional>

#include "runtime/Clock.h"

namespace mimlow {

struct DeviceOutage {
  std::optional<osp::runtime::Time> lostAt;
  std::optional<osp::runtime::Time> backAt;  // only with lostAt, and after it

  static DeviceOutage FromSeconds(std::optional<double> lostAt, std::optional<double> backAt) {
    DeviceOutage outage;
    if (lostAt) outage.lostAt = osp::runtime::FromSeconds(*lostAt);
    if (backAt) outage.backAt = osp::runtime::FromSeconds(*backAt);
    return outage;
  }

  // The device cannot be opened now.
  bool Gone(osp::runtime::Time now) const { return lostAt && now >= *lostAt && !(backAt && now >= *backAt); }
  // The loss that a stream opened now will meet, if any.
  std::optional<osp::runtime::Time> LossAfter(osp::runtime::Time now) const {
    return lostAt && now < *lostAt ? lostAt : std::nullopt;
  }
};

}  // namespace mimlow
