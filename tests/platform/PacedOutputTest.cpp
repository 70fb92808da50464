/*
 * Checks the arithmetic between time and sample counts, then an output that consumes queued
 * samples at the speaker's rate on a virtual clock. Each fixture test opens an output, queues
 * samples and runs the loop to a set time. What was played is seen from two sides: the consumer
 * gets counts of written samples, the listener gets the blocks themselves with their place in
 * time.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "runtime/PacedOutput.h"
#include "runtime/SampleTime.h"

using namespace osp::runtime;
using namespace std::chrono_literals;

namespace {

constexpr Duration kThirtyDays = std::chrono::hours(24 * 30);

TEST(SampleTime, ConvertsBothWaysRoundingTowardZeroWithoutOverflow) {
  struct Case {
    Duration time;
    int rate;
    std::int64_t samples;
  };
  // At 48000 a second one sample lasts 20833.3 ns, so 20833 ns holds none and 20834 ns holds one.
  // Thirty days are 2.592e15 ns, and that times 48000 is about 1.2e20, past the range of 64 bits,
  // so a plain multiply before the divide would overflow.
  const Case cases[] = {
      {0ns, kSpeakerRate, 0},
      {1s, kSpeakerRate, 48000},
      {10ms, kSpeakerRate, 480},
      {20833ns, kSpeakerRate, 0},  // just short of one sample
      {20834ns, kSpeakerRate, 1},
      {-1500ms, kSpeakerRate, -72000},
      {31250ns, kCaptureRate, 1},
      {kThirtyDays, kSpeakerRate, std::int64_t{30} * 86400 * 48000},
      {kThirtyDays, kCaptureRate, std::int64_t{30} * 86400 * 32000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SamplesIn(c.time, c.rate), c.samples) << c.time.count() << " ns at " << c.rate;
  }
  EXPECT_EQ(DurationOf(48000, kSpeakerRate), 1s);
  EXPECT_EQ(DurationOf(1, kSpeakerRate), 20833ns);
  EXPECT_EQ(DurationOf(std::int64_t{30} * 86400 * 48000, kSpeakerRate), kThirtyDays);
  EXPECT_EQ(DurationOf(-72000, kSpeakerRate), -1500ms);
}

struct Consumer final : PlaybackConsumer {
  void OnPlayed(std::size_t samples) override { played.push_back(samples); }
  void OnPlaybackLost(const std::string& reason) override { lost.push_back(reason); }
  std::vector<std::size_t> played;
  std::vector<std::string> lost;
};

struct Heard {
  std::int64_t first;
  std::vector<std::int16_t> samples;
};

class PacedOutputTest : public ::testing::Test {
 protected:
  // Runs the loop until `end`.
  void RunUntil(Time end) {
    // The quit has to be posted before Run, which does not return to the test until the loop ends.
    loop.PostAt(end, [this] { loop.Quit(); });
    loop.Run();
  }
  std::unique_ptr<PacedOutput> OpenAt(Time openAt, std::optional<Time> loseAt = {}) {
    // The clock moves first because the output takes its starting place from the time at which it
    // is made.
    clock.AdvanceTo(openAt);
    return std::make_unique<PacedOutput>(
        loop, consumer,
        [this](std::int64_t first, std::span<const std::int16_t> played) {
          // The span only views the samples, so they are copied to be looked at after the run.
          heard.push_back({first, std::vector<std::int16_t>(played.begin(), played.end())});
        },
        loseAt);
  }

  // Declared in the order of need: the waiter refers to the clock, and the loop to both.
  VirtualClock clock;
  VirtualWaiter waiter{clock};
  EventLoop loop{clock, waiter};
  Consumer consumer;
  std::vector<Heard> heard;
};

TEST_F(PacedOutputTest, TakesWhatIsDueEachTickAndPlaysSilenceOnceDry) {
  auto output = OpenAt(5ms);
  std::vector<std::int16_t> written(1000);
  std::iota(written.begin(), written.end(), std::int16_t{1});
  output->Write(written);
  RunUntil(40ms);

  // From 5 ms to 40 ms three blocks of 10 ms fall due, 480 samples each. The 1000 written fill two
  // of them and 40 samples of the third.
  EXPECT_EQ(consumer.played, (std::vector<std::size_t>{480, 480, 40})) << "only what was written counts as played";
  EXPECT_EQ(output->Queued(), 0u);
  ASSERT_EQ(heard.size(), 3u);
  // 5 ms at 48000 a second is sample 240, and the next block follows 480 later at 720.
  EXPECT_EQ(heard[0].first, 240) << "placed at the clock's time when the stream opened";
  EXPECT_EQ(heard[1].first, 720);
  EXPECT_EQ(heard[0].samples.front(), 1);
  EXPECT_EQ(heard[1].samples.front(), 481);
  ASSERT_EQ(heard[2].samples.size(), 480u) << "a dry output still plays, silence";
  // The written values count up from 1, so index 39 of the third block holds the last one, 1000,
  // and silence starts right after it.
  EXPECT_EQ(heard[2].samples[39], 1000);
  EXPECT_EQ(heard[2].samples[40], 0);
}

TEST_F(PacedOutputTest, WithoutAListenerStillKeepsThePace) {
  PacedOutput output(loop, consumer);
  output.Write(std::vector<std::int16_t>(700, 5));
  RunUntil(25ms);
  EXPECT_EQ(consumer.played, (std::vector<std::size_t>{480, 220}));
}

TEST_F(PacedOutputTest, ALostDeviceDropsWhatWasQueuedAndTakesNoMore) {
  auto output = OpenAt(0ms, 15ms);
  output->Write(std::vector<std::int16_t>(4800, 7));
  RunUntil(100ms);
  // The 4800 samples would last 100 ms, but the device goes at 15 ms, after one block. The other
  // 4320 are dropped without being counted as played.
  EXPECT_EQ(consumer.played, (std::vector<std::size_t>{480}));
  EXPECT_EQ(consumer.lost.size(), 1u);
  EXPECT_EQ(output->Queued(), 0u);
}

}  // namespace
