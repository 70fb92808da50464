// Watches the running application from the platform's side and checks,
// after every event, what must always hold:
//
// - The mimic cycle is in one of its four states. The state itself is the
//   application's own; what the platform sees of it is the devices: while
//   listening or capturing the capture device records and the playback
//   device is idle; while a talk is pending capture has stopped after an
//   utterance and the talking clip has been asked for; while replaying the
//   playback device is prepared or playing and capture is stopped. In the
//   background nothing runs: no capture, no replay, no clip, no timer.
//   Any other combination fails.
// - At most one replay chunk is with the playback device.
// - The still picture is hidden exactly while a clip is revealed: the
//   label hidden is the overlay panel not covered; an uncovered panel has a
//   clip playing, paused or at its end; a clip started since the still was
//   last put up is uncovered; a revealed clip that ends has shown a frame.
// - A replay ends with capture recording again, unless in the background.
//
// Feed it the trace; call Check() after every event.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "runtime/LineSink.h"

namespace mimlow::soak {

struct MimicCounts {
  std::uint64_t checks = 0;
  std::uint64_t replays = 0;      // replays that ended
  std::uint64_t clips = 0;        // clips started
  std::uint64_t utterances = 0;   // talking clips asked for
  std::uint64_t traceLines = 0;
};

class MimicWatch final : public osp::runtime::LineSink {
 public:
  void WriteLine(std::string_view line) override;

  // Looks at the platform now; records the first thing that does not hold.
  void Check();

  const std::optional<std::string>& Failure() const { return failure_; }
  const MimicCounts& Counts() const { return counts_; }
  // The last trace lines, for a failure report.
  std::string RecentTrace() const;

 private:
  void Fail(const std::string& what);

  MimicCounts counts_;
  std::optional<std::string> failure_;
  std::deque<std::string> recent_;

  bool started_ = false;          // listening has begun
  bool inBackground_ = false;     // background or screen off, last
  bool talkAsked_ = false;        // the talking clip asked for since capture last started
  bool replaying_ = false;        // the playback device was prepared and not yet unprepared
  bool timerArmed_ = false;       // the inactivity timer, by its calls and expiries
  bool replayJustEnded_ = false;
  bool clipStarted_ = false;      // Player::Play succeeded ...
  bool coveredSinceStart_ = false;  // ... and the still picture was put up since
  std::uint64_t framesAtStart_ = 0;
};

}  // namespace mimlow::soak
