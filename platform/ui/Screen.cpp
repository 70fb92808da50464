/*
 * Keeps two pictures, the last composed and the one on display. Compose lays out the current form
 * and Present hands the result, or black when powered off, to the host.
 */
#include "ui/Screen.h"

#include "runtime/Session.h"
#include "ui/ControlInternals.h"

namespace osp::ui {

namespace {
std::shared_ptr<const Composition> Black() {
  // Shared by all callers; an empty layer list stands for black.
  static const auto black = std::make_shared<const Composition>(std::vector<Layer>{});
  return black;
}

}  // namespace

Screen::Screen(runtime::Host& host, Osp::Ui::Controls::Frame& frame)
    : host_(host), frame_(frame), composed_(Black()), shown_(Black()) {}

Screen::~Screen() = default;

Screen* Screen::Current() {
  runtime::Session* session = runtime::Session::Current();
  return session ? session->GetScreen() : nullptr;
}

void Screen::Compose() {
  Osp::Ui::Controls::Form* form = frame_.GetInternals().current;
  std::vector<Layer> layers = form ? LayOut(*form) : std::vector<Layer>{};
  // An unchanged screen keeps its picture, and the pixels already worked out.
  if (layers != composed_->Layers()) composed_ = std::make_shared<const Composition>(std::move(layers));
}

void Screen::Present() {
  // The composition survives power off, so switching back on restores it without a new layout.
  shown_ = powered_ ? composed_ : Black();
  host_.Present(shown_);
}

void Screen::OnVideoFrame(const Osp::Ui::Controls::OverlayPanel& panel) {
  Osp::Ui::Controls::Form* form = frame_.GetInternals().current;
  if (!form || !powered_ || IsCovered(panel)) return;
  // Walks up the parents to find whether the panel belongs to the current form; a frame for
  // another form's panel leaves the display alone.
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
