#include "ui/Screen.h"

#include "ui/Compositor.h"

namespace osp::ui {

namespace {
Screen* current = nullptr;

av::Image Black() {
  av::Image image;
  image.width = runtime::kScreenWidth;
  image.height = runtime::kScreenHeight;
  image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace

Screen::Screen(runtime::Host& host, Osp::Ui::Controls::Frame& frame)
    : host_(host), frame_(frame), composed_(Black()), shown_(Black()) {
  current = this;
}

Screen::~Screen() {
  if (current == this) current = nullptr;
}

Screen* Screen::Current() { return current; }

void Screen::Compose() {
  if (Osp::Ui::Controls::Form* form = frame_.CurrentForm()) {
    ComposeForm(*form, composed_);
  } else {
    composed_ = Black();
  }
}

void Screen::Present() {
  shown_ = powered_ ? composed_ : Black();
  host_.Present(shown_);
}

void Screen::OnVideoFrame(const Osp::Ui::Controls::OverlayPanel& panel) {
  Osp::Ui::Controls::Form* form = frame_.CurrentForm();
  if (!form || !powered_ || IsCovered(panel)) return;
  for (const Osp::Ui::Control* c = &panel; c; c = c->GetParent()) {
    if (c == form) {
      Compose();
      Present();
      return;
    }
  }
}

void Screen::SetPowered(bool on) {
  if (powered_ == on) return;
  powered_ = on;
  Present();
}

}  // namespace osp::ui
