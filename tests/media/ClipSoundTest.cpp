#include "media/ClipSound.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

using namespace std::chrono_literals;
using osp::media::ClipSound;
using osp::runtime::Time;

namespace {

// 1 ms of sound is 48 samples.
std::vector<std::int16_t> Samples(std::int16_t value, int ms) { return std::vector<std::int16_t>(48 * ms, value); }

// A speaker as the sound sees it: where it reckons its next sample will be
// heard (`heard`, moved on by each take unless a test moves it), and how
// many samples it has written.
struct Output {
  Time heard{0};
  std::uint64_t written = 0;
  std::vector<Time> started;
  std::vector<osp::runtime::Duration> heardAgo;
  std::vector<std::pair<Time, Time>> placed;  // (due, heard)
  // What the owner does when told where the sound is placed.
  std::function<void(Time due, Time heard)> onPlaced;
  ClipSound sound{{[this](std::uint64_t place) { return heard - osp::media::DurationOf(static_cast<std::int64_t>(written - place)); },
                   [this] { return written; }},
                  [this](Time due, Time at) {
                    placed.emplace_back(due, at);
                    if (onPlaced) onPlaced(due, at);
                  },
                  [this](Time due, osp::runtime::Duration ago) {
                    started.push_back(due);
                    heardAgo.push_back(ago);
                  }};
  // What the speaker would get asking for `ms` of sound.
  std::vector<std::int32_t> Take(int ms) {
    std::vector<std::int32_t> out(std::min<std::size_t>(48 * ms, sound.Available()), 0);
    sound.MixInto(out);
    heard += osp::media::DurationOf(static_cast<std::int64_t>(out.size()));
    written += out.size();
    return out;
  }
};

TEST(ClipSound, PlaysBlocksInOrderAcrossSmallGaps) {
  Output o;
  o.sound.Append(0ms, Samples(1, 10));
  o.sound.Append(10ms, Samples(2, 10));
  o.sound.Append(21ms, Samples(3, 10));  // within the tolerance: joined on
  EXPECT_EQ(o.sound.Available(), 48u * 30);
  const auto out = o.Take(30);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[48 * 10], 2);
  EXPECT_EQ(out[48 * 20], 3);
  EXPECT_EQ(o.sound.Available(), 0u);
}

TEST(ClipSound, FillsLongGapsWithSilenceAndDropsOverlaps) {
  Output o;
  o.sound.Append(0ms, Samples(1, 10));
  o.sound.Append(60ms, Samples(2, 10));  // 50 ms later than the end
  EXPECT_EQ(o.sound.Available(), 48u * 70);
  o.sound.Append(40ms, Samples(3, 40));  // the first 30 ms overlap what is queued
  EXPECT_EQ(o.sound.Available(), 48u * 80);
  const auto out = o.Take(80);
  EXPECT_EQ(out[48 * 5], 1);
  EXPECT_EQ(out[48 * 30], 0);
  EXPECT_EQ(out[48 * 65], 2);
  EXPECT_EQ(out[48 * 75], 3);
}

TEST(ClipSound, StartsWhereTheOutputIsAndKeepsToItsTimesFromThere) {
  Output late;
  late.heard = 150ms;  // the output comes to it 150 ms late: nothing is lost
  late.sound.Append(0ms, Samples(1, 100));
  late.sound.Append(100ms, Samples(2, 100));
  EXPECT_EQ(late.Take(10).front(), 1);
  late.sound.OnPlayed(late.written);
  EXPECT_EQ(late.started, std::vector<Time>{0ms}) << "told where the first sample belonged";

  Output early;
  early.sound.Append(50ms, Samples(4, 10));  // heard from 0: silence first
  for (int i = 0; i < 3; ++i) {
    const auto out = early.Take(10);
    EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 0);
  }
  EXPECT_EQ(early.Take(10).front(), 4);  // at 30 ms: near enough
}

// A sound server takes samples in bursts and holds them, and the other
// sources give more or less: the speaker's reckoning of when its next
// sample will be heard jumps about, and none of that may cost a sample.
TEST(ClipSound, LosesNothingWhateverTheOutputReckonsOnceItHasStarted) {
  Output o;
  o.sound.Append(0ms, Samples(1, 100));
  o.sound.Append(100ms, Samples(2, 100));
  o.sound.Append(200ms, Samples(3, 100));
  EXPECT_EQ(o.Take(100).front(), 1);
  o.heard += 200ms;
  EXPECT_EQ(o.Take(100).front(), 2);
  o.heard += 2s;
  EXPECT_EQ(o.Take(100).front(), 3);
  EXPECT_EQ(o.sound.Available(), 0u);
}

TEST(ClipSound, TellsWhenItsFirstSampleHasPlayedOncePerStart) {
  Output o;
  o.written = 1000;  // the output already plays something else
  o.sound.Append(30ms, Samples(1, 100));
  o.Take(50);  // 30 ms of silence, then the sound from sample 2440
  o.sound.OnPlayed(2440);
  EXPECT_TRUE(o.started.empty());
  o.sound.OnPlayed(2441 + 480);  // reported with 10 ms that played after it
  o.sound.OnPlayed(5000);
  ASSERT_EQ(o.started.size(), 1u);
  EXPECT_EQ(o.started[0], 30ms);
  EXPECT_EQ(o.heardAgo[0], 10ms);
  // After a pause the sound starts again, and tells again.
  o.sound.Delay(1s);
  o.heard = 1050ms;
  o.Take(10);
  o.sound.OnPlayed(o.written);
  ASSERT_EQ(o.started.size(), 2u);
  EXPECT_EQ(o.started[1], 1050ms);
}

// The owner learns where the first sample will be heard before the output
// gets it, and may move the sound (and its pictures) there: the sound then
// starts at once, with nothing dropped, and is told played at its new time.
TEST(ClipSound, TellsWhereItsFirstSampleWillBeHeardBeforeGivingItAndKeepsAShiftMadeThen) {
  Output o;
  o.heard = 170ms;
  o.onPlaced = [&](Time due, Time at) { o.sound.Shift(at - due); };
  o.sound.Append(0ms, Samples(1, 100));
  const auto out = o.Take(10);
  EXPECT_EQ(out.front(), 1) << "no silence before the shifted sound";
  ASSERT_EQ(o.placed.size(), 1u);
  EXPECT_EQ(o.placed[0], std::make_pair(Time{0ms}, Time{170ms}));
  EXPECT_EQ(o.sound.QueuedUntil(), 270ms);
  EXPECT_EQ(o.sound.FirstLate(), osp::runtime::Duration{0});
  // Asked again, the output reckons the first sample 50 ms later: moving
  // the sound there puts it on time again.
  o.heard += 50ms;
  EXPECT_EQ(o.sound.FirstLate(), osp::runtime::Duration{50ms});
  o.sound.Shift(50ms);
  EXPECT_EQ(o.sound.FirstLate(), osp::runtime::Duration{0});
  o.Take(10);
  EXPECT_EQ(o.placed.size(), 1u) << "told once per start";
  o.sound.OnPlayed(o.written);
  EXPECT_EQ(o.sound.FirstLate(), std::nullopt) << "played: the output's count tells from here";
  EXPECT_EQ(o.started, std::vector<Time>{220ms});
  // After a pause it is told again.
  o.onPlaced = nullptr;
  o.sound.Delay(1s);
  o.Take(10);
  ASSERT_EQ(o.placed.size(), 2u);
  EXPECT_EQ(o.placed[1].first, 1240ms);
}

TEST(ClipSound, DropsWhatNobodyTookAndWaitsOnlyWhileMoreIsToCome) {
  Output o;
  o.sound.Append(0ms, Samples(1, 100));
  o.sound.DropBefore(60ms);
  EXPECT_EQ(o.sound.Available(), 48u * 40);
  // Once the output takes the sound, it alone decides what is late.
  o.heard = 60ms;
  o.Take(10);
  o.sound.DropBefore(90ms);
  EXPECT_EQ(o.sound.Available(), 48u * 30);
  EXPECT_EQ(o.sound.QueuedUntil(), 100ms);
  o.sound.Delay(1s);
  EXPECT_EQ(o.sound.QueuedUntil(), 1100ms);
  o.sound.Shift(10ms);
  EXPECT_EQ(o.sound.QueuedUntil(), 1110ms);
  EXPECT_TRUE(o.sound.Waiting());
  o.sound.SetComplete(true);
  EXPECT_FALSE(o.sound.Waiting());
}

}  // namespace
