#include "ui/Compositor.h"

#include <algorithm>

#include "av/Scale.h"
#include "ui/VideoSurface.h"

namespace osp::ui {

using Osp::Graphics::Color;
using Osp::Graphics::Point;
using Osp::Graphics::Rectangle;
using Osp::Ui::Container;
using Osp::Ui::Control;

namespace {

Rectangle Intersect(const Rectangle& a, const Rectangle& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return Rectangle(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Blend(std::uint8_t* dst, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 255) {
    dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = 255;
    return;
  }
  if (a == 0) return;
  const unsigned inv = 255u - a;
  dst[0] = static_cast<std::uint8_t>((r * a + dst[0] * inv + 127) / 255);
  dst[1] = static_cast<std::uint8_t>((g * a + dst[1] * inv + 127) / 255);
  dst[2] = static_cast<std::uint8_t>((b * a + dst[2] * inv + 127) / 255);
  dst[3] = 255;
}

void FillRect(av::Image& target, const Rectangle& rect, const Rectangle& clip, const Color& c) {
  const Rectangle area = Intersect(rect, clip);
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint8_t* row = target.rgba.data() + (static_cast<size_t>(y) * target.width + area.x) * 4;
    for (int x = 0; x < area.width; ++x) Blend(row + x * 4, c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
  }
}

// Draws `image` stretched over `rect`, within `clip`.
void DrawImage(av::Image& target, const av::Image& image, const Rectangle& rect, const Rectangle& clip) {
  if (image.width <= 0 || image.height <= 0 || rect.width <= 0 || rect.height <= 0) return;
  const av::Image* source = &image;
  av::Image scaled;
  if (image.width != rect.width || image.height != rect.height) {
    scaled = av::Resize(image, rect.width, rect.height);
    if (scaled.width != rect.width || scaled.height != rect.height) return;
    source = &scaled;
  }
  const Rectangle area = Intersect(rect, clip);
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::uint8_t* src = source->rgba.data() + (static_cast<size_t>(y - rect.y) * source->width + (area.x - rect.x)) * 4;
    std::uint8_t* dst = target.rgba.data() + (static_cast<size_t>(y) * target.width + area.x) * 4;
    for (int x = 0; x < area.width; ++x) Blend(dst + x * 4, src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]);
  }
}

// The largest rectangle of the frame's shape that fits in `rect`, centred.
Rectangle Fit(const Rectangle& rect, int width, int height) {
  if (width <= 0 || height <= 0) return rect;
  const long long byWidth = static_cast<long long>(rect.width) * height;
  const long long byHeight = static_cast<long long>(rect.height) * width;
  int w = rect.width, h = rect.height;
  if (byWidth > byHeight) {
    w = static_cast<int>(byHeight / height);
  } else {
    h = static_cast<int>(byWidth / width);
  }
  return Rectangle(rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h);
}

void DrawControl(av::Image& target, const Control& control, Point origin, const Rectangle& clip) {
  if (!control.IsShown()) return;
  const Rectangle local = control.GetBounds();
  const Rectangle rect(origin.x + local.x, origin.y + local.y, local.width, local.height);
  const Rectangle inner = Intersect(rect, clip);
  FillRect(target, rect, inner, control.GetBackgroundColor());
  if (auto* label = dynamic_cast<const Osp::Ui::Controls::Label*>(&control)) {
    if (label->GetBackgroundImage()) DrawImage(target, *label->GetBackgroundImage(), rect, inner);
  }
  if (auto* overlay = dynamic_cast<const Osp::Ui::Controls::OverlayPanel*>(&control)) {
    const VideoSurface& surface = overlay->Surface();
    if (const auto& frame = surface.Frame()) {
      const Rectangle place = surface.KeepAspectRatio() ? Fit(rect, frame->width, frame->height) : rect;
      DrawImage(target, *frame, place, inner);
    }
  }
  if (auto* container = dynamic_cast<const Container*>(&control)) {
    for (int i = 0; i < container->GetControlCount(); ++i) {
      DrawControl(target, *container->GetControl(i), Point(rect.x, rect.y), inner);
    }
  }
}

bool IsOpaque(const Control& control) {
  if (control.GetBackgroundColor().GetAlpha() == 255) return true;
  auto* label = dynamic_cast<const Osp::Ui::Controls::Label*>(&control);
  if (!label || !label->GetBackgroundImage()) return false;
  const auto& px = label->GetBackgroundImage()->rgba;
  for (size_t i = 3; i < px.size(); i += 4) {
    if (px[i] != 255) return false;
  }
  return true;
}

bool ContainsRect(const Rectangle& outer, const Rectangle& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

Rectangle ScreenRect(const Control& control) {
  const Point o = ScreenOrigin(control);
  return Rectangle(o.x, o.y, control.GetBounds().width, control.GetBounds().height);
}

}  // namespace

Point ScreenOrigin(const Control& control) {
  Point origin(control.GetBounds().x, control.GetBounds().y);
  for (const Container* p = control.GetParent(); p && !dynamic_cast<const Osp::Ui::Controls::Frame*>(p); p = p->GetParent()) {
    origin.x += p->GetBounds().x;
    origin.y += p->GetBounds().y;
  }
  return origin;
}

bool IsCovered(const Control& control) {
  const Rectangle target = ScreenRect(control);
  for (const Control* c = &control; c->GetParent(); c = c->GetParent()) {
    const Container* parent = c->GetParent();
    bool after = false;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
      const Control* sibling = parent->GetControl(i);
      if (sibling == c) {
        after = true;
        continue;
      }
      if (after && sibling->IsShown() && IsOpaque(*sibling) && ContainsRect(ScreenRect(*sibling), target)) return true;
    }
    if (!c->IsShown()) return true;
  }
  return false;
}

void ComposeForm(const Osp::Ui::Controls::Form& form, av::Image& target) {
  target.width = 400;
  target.height = 240;
  target.rgba.assign(static_cast<size_t>(target.width) * target.height * 4, 0);
  for (size_t i = 3; i < target.rgba.size(); i += 4) target.rgba[i] = 255;  // black, opaque
  const Rectangle screen(0, 0, target.width, target.height);
  DrawControl(target, form, Point(0, 0), screen);
}

}  // namespace osp::ui
