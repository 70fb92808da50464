#include "ui/Screen.h"

#include "runtime/Session.h"
#include "ui/ControlInternals.h"
#include "ui/VideoSurface.h"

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
  if (layers == composed_->Layers()) return;
  composed_ = std::make_shared<const Composition>(std::move(layers), returns_, returns_->Take());
}

void Screen::Present() {
  // A clip whose first picture waits for its sound would show its empty
  // panel meanwhile: the display keeps what it showed until the picture
  // comes (OnVideoFrame).
  if (powered_ && AwaitsVideo()) return;
  shown_ = powered_ ? composed_ : Black();
  host_.Present(shown_);
}

bool Screen::Shows(const Osp::Ui::Controls::OverlayPanel& panel) const {
  Osp::Ui::Controls::Form* form = frame_.GetInternals().current;
  if (!form || !powered_ || IsCovered(panel)) return false;
  for (const Osp::Ui::Control* c = &panel; c; c = c->GetParent()) {
    if (c == form) return true;
  }
  return false;
}

bool Screen::AwaitsVideo() const {
  runtime::Session* session = runtime::Session::Current();
  if (!session) return false;
  for (const auto& entry : session->VideoSurfaces()) {
    const std::shared_ptr<VideoSurface> surface = entry.second.lock();
    if (surface && surface->AwaitsFirstFrame() && Shows(surface->Panel())) return true;
  }
  return false;
}

void Screen::OnVideoFrame(const Osp::Ui::Controls::OverlayPanel& panel) {
  if (!Shows(panel)) return;
  Compose();
  Present();
}

void Screen::SetPowered(bool on) {
  if (powered_ == on) return;
  powered_ = on;
  Present();
}

}  // namespace osp::ui
