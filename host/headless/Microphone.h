// What the headless microphone hears: sound files placed on the virtual
// timeline (unsigned 8-bit, 32000 Hz, mono), and silence (128) elsewhere.
// A file placed later is heard over an earlier one while it lasts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Clock.h"

namespace mimlow::headless {

class Microphone {
 public:
  static constexpr std::uint8_t kSilence = 128;

  void Place(osp::runtime::Time at, std::vector<std::uint8_t> samples);
  // The same samples may be placed any number of times without a copy.
  void Place(osp::runtime::Time at, std::shared_ptr<const std::vector<std::uint8_t>> samples);
  // Lets go of the sounds that end before `t`, so that a long run that keeps
  // placing sound does not keep all of it.
  void Forget(osp::runtime::Time t);
  // Samples [from, to) of the timeline, counted at 32000 a second from t = 0.
  void Read(std::int64_t from, std::int64_t to, std::vector<std::uint8_t>& out) const;

 private:
  struct Sound {
    std::int64_t start;
    std::shared_ptr<const std::vector<std::uint8_t>> samples;
  };
  std::vector<Sound> sounds_;  // in the order they were placed
};

}  // namespace mimlow::headless
