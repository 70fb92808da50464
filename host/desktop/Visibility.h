// Turns the window's shown, hidden, minimised and restored notices into one
// background or foreground change each time the answer actually changes.
#pragma once

namespace mimlow::desktop {

class Visibility {
 public:
  enum class Change { None, ToBackground, ToForeground };

  // The window was minimised or hidden.
  Change Hidden() { return Set(false); }
  // The window was restored or shown.
  Change Shown() { return Set(true); }

 private:
  Change Set(bool visible) {
    if (visible == visible_) return Change::None;
    visible_ = visible;
    return visible ? Change::ToForeground : Change::ToBackground;
  }

  bool visible_ = true;  // the application starts in the foreground
};

}  // namespace mimlow::desktop
