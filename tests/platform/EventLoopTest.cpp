/*
 * Checks the order in which EventLoop runs its work and that other threads can wake it. With the
 * virtual clock, waiting just moves the time on, so seconds of timers finish at once and the order
 * is exact. The last test uses the real clock and a second thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/EventLoop.h"

using namespace osp::runtime;
using namespace std::chrono_literals;

TEST(EventLoop, RunsPostsBeforeTimersAndTimersInTimeThenSchedulingOrder) {
  VirtualClock clock;
  VirtualWaiter waiter(clock);
  EventLoop loop(clock, waiter);
  std::vector<std::string> order;
  loop.PostAt(2s, [&] { order.push_back("b@2"); });
  loop.PostAt(1s, [&] { order.push_back("a@1"); });
  // Due at the same time as b but scheduled later, so it runs second.
  loop.PostAt(2s, [&] { order.push_back("c@2"); });
  loop.Post([&] { order.push_back("posted"); });
  loop.PostAt(3s, [&] { loop.Quit(); });
  loop.Run();
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "a@1", "b@2", "c@2"}));
  EXPECT_EQ(clock.Now(), Time(3s)) << "the virtual clock jumps to each due timer";
}

TEST(EventLoop, CancelledTimersNeverRunAndCancelIsHarmlessTwice) {
  VirtualClock clock;
  VirtualWaiter waiter(clock);
  EventLoop loop(clock, waiter);
  bool ran = false;
  auto id = loop.PostAt(1s, [&] { ran = true; });
  loop.Cancel(id);
  loop.Cancel(id);
  loop.Run();  // nothing left: returns by itself on a virtual clock
  EXPECT_FALSE(ran);
  // A cancelled timer does not move the clock forward either.
  EXPECT_EQ(clock.Now(), Time(0));
}

TEST(EventLoop, ATaskPostedFromInsideRunsLaterNotInside) {
  VirtualClock clock;
  VirtualWaiter waiter(clock);
  EventLoop loop(clock, waiter);
  std::vector<int> order;
  loop.Post([&] {
    loop.Post([&] { order.push_back(2); });
    order.push_back(1);
  });
  loop.Run();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(EventLoop, APostFromAnotherThreadWakesARealClockLoop) {
  RealClock clock;
  RealWaiter waiter(clock);
  EventLoop loop(clock, waiter);
  std::thread::id ranOn;
  loop.PostAt(Time(60s), [&] { loop.Quit(); });  // a far-off timer: only the post can end the wait early
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    loop.Post([&] {
      ranOn = std::this_thread::get_id();
      loop.Quit();
    });
  });
  loop.Run();
  poster.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "tasks run on the loop's thread";
  // A missed wake-up would end only with the 60 s timer, so a time below 30 s shows that the post
  // ended the wait.
  EXPECT_LT(clock.Now(), Time(30s));
}
