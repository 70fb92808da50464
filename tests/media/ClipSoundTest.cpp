#include "media/ClipSound.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace std::chrono_literals;
using osp::media::ClipSound;
using osp::runtime::Time;

namespace {

// 1 ms of sound is 48 samples.
std::vector<std::int16_t> Samples(std::int16_t value, int ms) { return std::vector<std::int16_t>(48 * ms, value); }

struct Output {
  Time heard{0};
  ClipSound sound{[this] { return heard; }};
  // What the speaker would get asking for `ms` of sound at `heard`.
  std::vector<std::int32_t> Take(int ms) {
    std::vector<std::int32_t> out(std::min<std::size_t>(48 * ms, sound.Available()), 0);
    sound.MixInto(out);
    heard += osp::media::DurationOf(static_cast<std::int64_t>(out.size()));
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

TEST(ClipSound, KeepsToItsTimesWhenTheOutputIsEarlyOrLate) {
  Output late;
  late.heard = 150ms;  // the output comes to it 150 ms late: that much is dropped
  late.sound.Append(0ms, Samples(1, 100));
  late.sound.Append(100ms, Samples(2, 100));
  EXPECT_EQ(late.Take(10).front(), 2);

  Output early;
  early.sound.Append(50ms, Samples(4, 10));  // heard from 0: silence first
  const auto out = early.Take(10);
  EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 0);
  early.heard = 50ms;
  EXPECT_EQ(early.Take(10).front(), 4);
}

TEST(ClipSound, DropsWhatNobodyTookAndWaitsOnlyWhileMoreIsToCome) {
  Output o;
  o.sound.Append(0ms, Samples(1, 100));
  o.sound.DropBefore(60ms);
  EXPECT_EQ(o.sound.Available(), 48u * 40);
  EXPECT_EQ(o.sound.QueuedUntil(), 100ms);
  o.sound.Delay(1s);
  EXPECT_EQ(o.sound.QueuedUntil(), 1100ms);
  EXPECT_TRUE(o.sound.Waiting());
  o.sound.SetComplete(true);
  EXPECT_FALSE(o.sound.Waiting());
}

}  // namespace
