// The window's event loop sleep on a real X display: whatever should wake it
// does, before the deadline it was given, and what arrived reaches the
// handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "SdlVideo.h"
#include "SdlWaiter.h"
#include "X11Quirks.h"

// After gtest, whose names X11's macros would replace.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace mimlow::desktop {
namespace {

using namespace std::chrono_literals;

class Waiting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!video_.Ok()) GTEST_SKIP() << "no display: " << video_.Error();
    window_ = SDL_CreateWindow("waiter", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    const int connection = DisplayConnection(window_);
    ASSERT_GE(connection, 0) << "not on X11";
    waiter_.PollConnection(connection, QueuedEvents(window_));
    // What opening the window brings is not what the tests wait for: they
    // start once the display has been quiet for a tenth of a second.
    for (int i = 0; i < 100; ++i) {
      const auto quietUntil = clock_.Now() + 100ms;
      waiter_.Wait(quietUntil);
      if (clock_.Now() >= quietUntil) break;
    }
    seen_.clear();
  }

  void TearDown() override {
    if (later_.joinable()) later_.join();
    if (window_) SDL_DestroyWindow(window_);
  }

  // Does `what` on a thread of its own a moment after the wait began, then
  // waits (with a deadline far off) until something arrives; whether it came
  // before the deadline.
  template <typename What>
  bool WakesBeforeTheDeadline(What what) {
    later_ = std::thread([what] {
      std::this_thread::sleep_for(50ms);
      what();
    });
    const auto deadline = clock_.Now() + 20s;
    while (seen_.empty() && clock_.Now() < deadline) waiter_.Wait(deadline);
    return clock_.Now() < deadline;
  }

  bool Saw(Uint32 type) const { return std::find(seen_.begin(), seen_.end(), type) != seen_.end(); }

  SdlVideo video_;
  osp::runtime::RealClock clock_;
  std::vector<Uint32> seen_;
  SdlWaiter waiter_{clock_, [this](const SDL_Event& event) { seen_.push_back(event.type); }};
  SDL_Window* window_ = nullptr;
  std::thread later_;
};

TEST_F(Waiting, AWakeFromAnotherThreadEndsTheWait) {
  later_ = std::thread([this] {
    std::this_thread::sleep_for(50ms);
    waiter_.Wake();
  });
  const auto deadline = clock_.Now() + 20s;
  waiter_.Wait(deadline);
  EXPECT_LT(clock_.Now(), deadline);
  EXPECT_TRUE(seen_.empty()) << "a wake-up is no event of the handler's";
}

TEST_F(Waiting, AnEventPushedOnAnotherThreadReachesTheHandler) {
  const Uint32 type = SDL_RegisterEvents(1);
  EXPECT_TRUE(WakesBeforeTheDeadline([type] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }));
  EXPECT_TRUE(Saw(type));
}

TEST_F(Waiting, WhatTheDisplaySendsWakesIt) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
  const ::Window target = info.info.x11.window;
  // What a window manager sends when the window's close button is pressed.
  EXPECT_TRUE(WakesBeforeTheDeadline([target] {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = target;
    close.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    XSendEvent(other, target, False, NoEventMask, &close);
    XCloseDisplay(other);
  }));
  EXPECT_TRUE(Saw(SDL_WINDOWEVENT));
}

TEST_F(Waiting, ADeadlineEndsAWaitThatNothingWakes) {
  const auto deadline = clock_.Now() + 100ms;
  waiter_.Wait(deadline);
  EXPECT_GE(clock_.Now(), deadline) << "woke before its timer was due";
}

}  // namespace
}  // namespace mimlow::desktop
