// Turns finger down, move and up on the screen into touch callbacks: the
// topmost shown control under the finger that has touch listeners gets the
// press and everything until the finger lifts, with points in its own
// coordinates. A finger held still is a long press; two presses in quick
// succession are a double press.
#pragma once

#include <optional>

#include "osp/Controls.h"
#include "runtime/EventLoop.h"

namespace osp::ui {

class TouchDispatcher {
 public:
  static constexpr std::chrono::milliseconds kLongPress{800};
  static constexpr std::chrono::milliseconds kDoublePress{400};
  // How far a finger may stray and still hold still or press the same spot.
  static constexpr int kNear = 16;

  TouchDispatcher(runtime::EventLoop& loop, Osp::Ui::Controls::Frame& frame) : loop_(loop), frame_(frame) {}
  ~TouchDispatcher();

  void Down(int x, int y);
  void Move(int x, int y);
  void Up(int x, int y);

 private:
  enum class Kind { Pressed, LongPressed, Released, Moved, DoublePressed, FocusIn, FocusOut };
  void Deliver(Kind kind, Osp::Ui::Control& target, int x, int y);
  void CancelLongPress();

  runtime::EventLoop& loop_;
  Osp::Ui::Controls::Frame& frame_;
  Osp::Ui::Control* target_ = nullptr;
  Osp::Graphics::Point start_;
  bool inside_ = false;
  std::optional<runtime::EventLoop::TimerId> longPress_;
  Osp::Ui::Control* lastReleased_ = nullptr;
  runtime::Time lastReleaseTime_{};
  Osp::Graphics::Point lastReleasePoint_;
};

}  // namespace osp::ui
