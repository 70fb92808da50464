/*
 * Checks timers and the random number source against a session's loop and trace. Timers are armed
 * directly or from tasks posted to the loop, and the expiry times are compared exactly. Two tests
 * carry a timer from one session into another, where the state it kept from the first must have no
 * effect on the second. The last tests draw random numbers by seed and by an injected value.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SessionFixture.h"
#include "base/TimerInternals.h"
#include "osp/Math.h"
#include "osp/Timer.h"

using namespace std::chrono_literals;
using Osp::Base::Runtime::Timer;

namespace {

// Notes the loop's time at each expiry, so one vector shows both how often and when a timer fired.
struct Expiries : Osp::Base::Runtime::ITimerEventListener {
  explicit Expiries(osp::runtime::EventLoop& loop) : loop(loop) {}
  void OnTimerExpired(Timer&) override { at.push_back(loop.Now()); }
  osp::runtime::EventLoop& loop;
  std::vector<osp::runtime::Time> at;
};

}  // namespace

using TimerTest = SessionTest;

TEST_F(TimerTest, FiresOnceAfterItsPeriod) {
  Expiries expiries(Loop());
  Timer timer;
  ASSERT_EQ(timer.Construct(expiries), E_SUCCESS);
  ASSERT_EQ(timer.Start(10000), E_SUCCESS);
  // The refused call must leave the first arming as it was: the run below sees a single expiry at
  // 10 s.
  EXPECT_EQ(timer.Start(10000), E_INVALID_STATE) << "an armed timer is not armed twice";
  // Nothing here quits the loop, so Run has to return by itself once no task is left.
  Loop().Run();
  EXPECT_EQ(expiries.at, std::vector<osp::runtime::Time>{10s});
  EXPECT_FALSE(timer.GetInternals().IsArmed());
}

TEST_F(TimerTest, CancelIsHarmlessAndStartAfterItArmsAFullPeriod) {
  Expiries expiries(Loop());
  Timer timer;
  timer.Construct(expiries);
  EXPECT_EQ(timer.Cancel(), E_SUCCESS) << "never armed";
  timer.Start(10000);
  // Cancelling at 4 s drops the expiry due at 10 s, and the new start counts a full 10 s from
  // there, giving 14 s. The start at 20 s gives 30 s in the same way.
  Loop().PostAt(4s, [&] {
    EXPECT_EQ(timer.Cancel(), E_SUCCESS);
    EXPECT_EQ(timer.Cancel(), E_SUCCESS) << "cancelled already";
    EXPECT_EQ(timer.Start(10000), E_SUCCESS);
  });
  Loop().PostAt(20s, [&] {
    timer.Cancel();  // expired already
    timer.Start(10000);
  });
  Loop().Run();
  EXPECT_EQ(expiries.at, (std::vector<osp::runtime::Time>{14s, 30s}));
}

TEST_F(TimerTest, NeedsAListenerAndAPositivePeriod) {
  Timer unconstructed;
  // The period is a valid one, so the refusal can only come from the missing listener.
  EXPECT_NE(unconstructed.Start(10), E_SUCCESS);
  Expiries expiries(Loop());
  Timer timer;
  timer.Construct(expiries);
  EXPECT_EQ(timer.Start(-1), E_INVALID_ARG);
  EXPECT_NE(timer.Construct(expiries), E_SUCCESS) << "constructed once";
}

TEST_F(TimerTest, CallsAreTraced) {
  Expiries expiries(Loop());
  Timer timer;
  timer.Construct(expiries);
  timer.Start(250);
  Loop().Run();
  // The clock stays at the last expiry once the loop has run dry, so this call is traced at 0.250.
  // Cancelling a timer that has fired still returns success and is still traced.
  timer.Cancel();
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"0.000 call Timer::Construct(ITimerEventListener) = 0",
                                                     "0.000 call Timer::Start(250) = 0",
                                                     "0.250 event ITimerEventListener::OnTimerExpired(Timer)",
                                                     "0.250 call Timer::Cancel() = 0"}));
}

// A timer left armed when its run ends must not reach into the next run,
// whose loop hands out the same ids again.
TEST(TimerAcrossRunsTest, ALeftoverTimerLeavesTheNextRunAlone) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed in the next run" : "cancelled in the next run");
    mimlow::headless::HeadlessHost host{mimlow::headless::HeadlessConfig{}};
    osp::runtime::MemorySink log;
    // Declared outside both sessions so that it outlives the one it was armed in.
    auto timer = std::make_unique<Timer>();
    std::vector<osp::runtime::Time> leftover;
    {
      osp::runtime::Session first(host, {"/nonexistent", &log, nullptr});
      // The listener ends with the first run, so the timer must not call it later.
      Expiries expiries(first.Loop());
      ASSERT_EQ(timer->Construct(expiries), E_SUCCESS);
      ASSERT_EQ(timer->Start(10000), E_SUCCESS);
    }
    osp::runtime::Session next(host, {"/nonexistent", &log, nullptr});
    EXPECT_FALSE(timer->GetInternals().IsArmed()) << "its run has ended";
    int ran = 0;
    // Four tasks take the first ids of the new loop, so an id the timer still held from the old
    // run would match one of them. If cancelling or destroying the timer used that id, fewer than
    // four tasks would run.
    for (int i = 0; i < 4; ++i) next.Loop().PostAfter(std::chrono::seconds(1 + i), [&] { ++ran; });
    if (destroy) {
      timer.reset();
    } else {
      EXPECT_EQ(timer->Cancel(), E_SUCCESS);
    }
    next.Loop().Run();
    EXPECT_EQ(ran, 4) << "no task of the next run was cancelled";
  }
}

TEST(TimerAcrossRunsTest, ALeftoverTimerCanBeStartedInTheNextRun) {
  // Lives outside both sessions, unlike the listener in the test above, because the timer is
  // started again and calls it in the second run.
  struct Count : Osp::Base::Runtime::ITimerEventListener {
    void OnTimerExpired(Timer&) override { ++expired; }
    int expired = 0;
  } count;
  mimlow::headless::HeadlessHost host{mimlow::headless::HeadlessConfig{}};
  osp::runtime::MemorySink log;
  Timer timer;
  {
    osp::runtime::Session first(host, {"/nonexistent", &log, nullptr});
    ASSERT_EQ(timer.Construct(count), E_SUCCESS);
    // This expiry at 10 s is never reached, as the first loop is not run. It must not come due in
    // the next session either, nor make the timer count as armed there.
    ASSERT_EQ(timer.Start(10000), E_SUCCESS);
  }
  osp::runtime::Session next(host, {"/nonexistent", &log, nullptr});
  EXPECT_EQ(timer.Start(500), E_SUCCESS) << "armed only in a run that has ended";
  next.Loop().Run();
  EXPECT_EQ(count.expired, 1);
  // The new session counts from zero, so the only expiry comes at 500 ms.
  EXPECT_EQ(next.Now(), std::chrono::milliseconds(500));
}

using MathTest = SessionTest;

TEST_F(MathTest, TheSeedDecidesTheSequenceAndBothParitiesOccur) {
  using Osp::Base::Utility::Math;
  Math::Srand(42);
  std::vector<int> first;
  for (int i = 0; i < 64; ++i) first.push_back(Math::Rand());
  Math::Srand(42);
  // Seeding again with the same value has to restart the sequence, not continue it.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Math::Rand(), first[static_cast<size_t>(i)]);
  int odd = 0;
  for (int v : first) {
    EXPECT_GE(v, 0);
    // The low bit is 1 for an odd value, so the sum counts the odd ones. Anything from 1 to 63 out
    // of 64 means both parities were drawn.
    odd += v & 1;
  }
  EXPECT_GT(odd, 0);
  EXPECT_LT(odd, 64);
}

TEST_F(MathTest, AnInjectedValueIsDrawnInstead) {
  // The value is set for the next draw under the name the trace uses for the call, and the trace
  // shows the injected result like any other.
  session_.GetFaults().ChooseNext("Math::Rand", 7);
  EXPECT_EQ(Osp::Base::Utility::Math::Rand(), 7);
  EXPECT_EQ(TraceLines().back(), "0.000 call Math::Rand() = 7");
}
