/*
 * Shows that tasks sent through a GuardedPoster run only while it still exists and has not been
 * revoked. The tests queue tasks, destroy or revoke some posters, and only then run the loop, so
 * the decision is seen to fall when a task is due, not when it is posted. Tasks add different
 * powers of ten, which makes the sum tell which of them ran.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "runtime/GuardedPoster.h"

using namespace osp::runtime;
using namespace std::chrono_literals;

namespace {

// The order of members matters: the waiter refers to the clock and the loop to both, so they must
// be built in this order.
struct VirtualLoop {
  VirtualClock clock;
  VirtualWaiter waiter{clock};
  EventLoop loop{clock, waiter};
};

// Each way a task reaches the loop through a poster.
enum class Way { Post, PostAt, Guard, Handle };

// The loop is needed only for Guard, where the wrapped task is posted directly to the loop instead
// of through the poster.
void Send(GuardedPoster& poster, EventLoop& loop, Way way, EventLoop::Task task) {
  switch (way) {
    case Way::Post: poster.Post(std::move(task)); break;
    case Way::PostAt: poster.PostAt(Time(1s), std::move(task)); break;
    case Way::Guard: loop.Post(poster.Guard(std::move(task))); break;
    case Way::Handle: poster.Share().Post(std::move(task)); break;
  }
}

class GuardedPosterWays : public ::testing::TestWithParam<Way> {};

TEST_P(GuardedPosterWays, RunsWhileThePosterLivesAndIsDroppedOnceItHasGone) {
  VirtualLoop v;
  int ran = 0;
  // Optionals let a test end a poster's life at a chosen moment with reset().
  auto kept = std::make_optional<GuardedPoster>(v.loop);
  auto gone = std::make_optional<GuardedPoster>(v.loop);
  auto revoked = std::make_optional<GuardedPoster>(v.loop);
  Send(*kept, v.loop, GetParam(), [&] { ran += 1; });
  Send(*gone, v.loop, GetParam(), [&] { ran += 10; });
  Send(*revoked, v.loop, GetParam(), [&] { ran += 100; });
  gone.reset();
  revoked->Revoke();
  v.loop.Run();
  EXPECT_EQ(ran, 1) << "only the task of the poster still there runs";
}

INSTANTIATE_TEST_SUITE_P(EachWay, GuardedPosterWays,
                         ::testing::Values(Way::Post, Way::PostAt, Way::Guard, Way::Handle));

TEST(GuardedPoster, AHandleOutlivingItsPosterPostsNothing) {
  VirtualLoop v;
  bool ran = false;
  GuardedPoster::Handle handle;
  handle.Post([&] { ran = true; });  // an empty handle is harmless
  {
    GuardedPoster poster(v.loop);
    handle = poster.Share();
  }
  handle.Post([&] { ran = true; });
  v.loop.Run();
  EXPECT_FALSE(ran);
}

TEST(GuardedPoster, APosterInsideAnotherDropsItsTasksOnceEitherHasGone) {
  VirtualLoop v;
  int ran = 0;
  auto outer = std::make_optional<GuardedPoster>(v.loop);
  auto outerGone = std::make_optional<GuardedPoster>(v.loop);
  // One poster for each outcome: both levels alive, the inner one destroyed, and the outer one
  // destroyed under a living inner one.
  GuardedPoster kept(outer->Share());
  auto gone = std::make_optional<GuardedPoster>(outer->Share());
  GuardedPoster inGone(outerGone->Share());
  kept.Post([&] { ran += 1; });
  gone->Post([&] { ran += 10; });
  inGone.Post([&] { ran += 100; });
  gone.reset();
  outerGone.reset();
  inGone.Post([&] { ran += 1000; });  // its outer has gone: not even queued
  v.loop.Run();
  EXPECT_EQ(ran, 1);
}

TEST(GuardedPoster, AfterRevokeATimerIsNoneAndCancellingItIsHarmless) {
  VirtualLoop v;
  GuardedPoster poster(v.loop);
  poster.Revoke();
  bool ran = false;
  // The revoked poster still returns an id, and Cancel must accept it although no timer stands
  // behind it.
  v.loop.Cancel(poster.PostAt(Time(1s), [&] { ran = true; }));
  v.loop.Run();
  EXPECT_FALSE(ran);
}

// A device thread keeps posting while the object it posts for goes on the
// event thread: what it posted before runs there, nothing runs after.
TEST(GuardedPoster, PostsFromAnotherThreadRunOnTheLoopUntilThePosterGoes) {
  RealClock clock;
  RealWaiter waiter(clock);
  EventLoop loop(clock, waiter);
  auto poster = std::make_optional<GuardedPoster>(loop);
  const GuardedPoster::Handle handle = poster->Share();
  const std::thread::id eventThread = std::this_thread::get_id();
  // Atomic because the device thread reads it while this one writes it. The plain counters and
  // flags are touched only by tasks on the loop's thread and by the checks after it.
  std::atomic<bool> stop{false};
  int ranBefore = 0;
  int ranAfter = 0;
  bool onEventThread = true;
  bool gone = false;

  std::thread device([&] {
    while (!stop) {
      handle.Post([&] {
        onEventThread = onEventThread && std::this_thread::get_id() == eventThread;
        ++(gone ? ranAfter : ranBefore);
        // The count stays at 50 from here on, so gone is what keeps this branch from running
        // twice.
        if (ranBefore == 50 && !gone) {
          // The running task destroys the very poster it came through, and must still be able to
          // finish.
          poster.reset();
          gone = true;
          // Goes straight to the loop, as the poster can no longer carry it. For these 50 ms the
          // device keeps posting, so a task that slipped through would be counted in ranAfter.
          loop.PostAt(loop.Now() + 50ms, [&] { loop.Quit(); });
        }
      });
      std::this_thread::sleep_for(1ms);
    }
  });
  loop.Run();
  stop = true;
  // The thread uses handle and locals of this test, so it must end before they go out of scope.
  device.join();
  EXPECT_EQ(ranBefore, 50);
  EXPECT_EQ(ranAfter, 0);
  EXPECT_TRUE(onEventThread);
}

}  // namespace
