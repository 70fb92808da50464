/*
 * Turns a form's control tree into a list of layers, bottom first, and paints that list in
 * software into an RGBA image. LayOut walks the tree depth first and clips each control to its
 * parent; Render paints the list and leaves out layers that cannot be seen, while RenderOver
 * repaints changed video frames alone where it can and otherwise falls back to Render. The drawing
 * helpers write without bounds checks, so they rely on layer areas having been clipped to the
 * screen. ScreenOrigin and IsCovered answer from the control tree itself, without any layers.
 */
#include "ui/Compositor.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "av/Scale.h"
#include "runtime/Host.h"
#include "ui/ControlInternals.h"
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
  // Rectangles that do not meet give a size of zero, never a negative one: spans 0 to 10 and 20 to
  // 30 yield x 20 and width 0.
  return Rectangle(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

bool ContainsRect(const Rectangle& outer, const Rectangle& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Treats the destination as opaque, so its alpha ends at 255 whenever something is drawn. Adding
// 127 before dividing rounds to the nearest value: 200 at alpha 128 over 100 is (25600 + 12700 +
// 127) / 255 = 150.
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

// The caller must keep x and y inside the image. The row offset is computed as size_t, with four
// bytes to a pixel.
std::uint8_t* At(av::Image& target, int x, int y) {
  return target.rgba.data() + (static_cast<size_t>(y) * target.width + x) * 4;
}

void FillRect(av::Image& target, const Rectangle& area, const Color& c) {
  // Empty areas must stop here, since a negative width would turn into a huge byte count in the
  // memcpy below.
  if (area.width <= 0 || area.height <= 0 || c.GetAlpha() == 0) return;
  if (c.GetAlpha() == 255) {
    // One row pixel by pixel, the others copied from it.
    std::uint8_t* first = At(target, area.x, area.y);
    for (int x = 0; x < area.width; ++x) Blend(first + x * 4, c.GetRed(), c.GetGreen(), c.GetBlue(), 255);
    for (int y = area.y + 1; y < area.y + area.height; ++y) std::memcpy(At(target, area.x, y), first, area.width * 4u);
    return;
  }
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint8_t* row = At(target, area.x, y);
    for (int x = 0; x < area.width; ++x) Blend(row + x * 4, c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
  }
}

// Opaque runs are copied whole; the rest is blended pixel by pixel.
void BlendRow(std::uint8_t* dst, const std::uint8_t* src, int width) {
  int x = 0;
  while (x < width) {
    int end = x;
    while (end < width && src[end * 4 + 3] == 255) ++end;
    // Alphas 255, 255, 128 make one copy of eight bytes and then one blend; a pixel that is not
    // opaque leaves the run empty and is blended alone.
    if (end > x) {
      std::memcpy(dst + x * 4, src + x * 4, static_cast<size_t>(end - x) * 4);
      x = end;
      continue;
    }
    Blend(dst + x * 4, src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]);
    ++x;
  }
}

bool IsOpaque(const av::Image& image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) {
    if (image.rgba[i] != 255) return false;
  }
  return true;
}

// The application's bitmaps are asked again and again; their answer is kept.
bool IsOpaqueImage(const std::shared_ptr<const av::Image>& image) {
  // One image is remembered per thread, weakly, so the cache does not keep a bitmap alive. Once
  // that bitmap is gone lock() gives null, so a new one at the same address is not mistaken for
  // it. The kept answer holds only as long as the image's pixels stay as they were.
  thread_local std::weak_ptr<const av::Image> last;
  thread_local bool lastOpaque = false;
  if (!image) return false;
  if (last.lock() == image) return lastOpaque;
  last = image;
  lastOpaque = IsOpaque(*image);
  return lastOpaque;
}

const av::Image* ImageOf(const Layer& layer) {
  if (layer.image) return layer.image.get();
  if (layer.picture) return &layer.picture->Pixels();
  return nullptr;
}

// A plain fill has neither image nor picture and gives false here; Render judges fills by the
// alpha of their colour.
bool IsOpaqueLayer(const Layer& layer) {
  return layer.image ? IsOpaqueImage(layer.image) : layer.picture && layer.picture->Opaque();
}

// `image` stretched over `place`, within `area`; an `opaque` one at its own
// size is copied row by row without looking at its pixels.
void DrawImage(av::Image& target, const av::Image& image, const Rectangle& place, const Rectangle& area,
               bool opaque) {
  if (image.width <= 0 || image.height <= 0 || place.width <= 0 || place.height <= 0) return;
  const av::Image* source = &image;
  av::Image scaled;
  if (image.width != place.width || image.height != place.height) {
    scaled = av::Resize(image, place.width, place.height);
    // A scaled image of any other size is not drawn, because the rows below are addressed by the
    // size of `place`.
    if (scaled.width != place.width || scaled.height != place.height) return;
    source = &scaled;
  }
  for (int y = area.y; y < area.y + area.height; ++y) {
    // `area` must lie within `place`, which holds for layers from AddImage, so these offsets into
    // the source are not negative.
    const std::uint8_t* src = source->Pixel(area.x - place.x, y - place.y);
    if (opaque && source == &image) {
      std::memcpy(At(target, area.x, y), src, static_cast<size_t>(area.width) * 4);
    } else {
      BlendRow(At(target, area.x, y), src, area.width);
    }
  }
}

// The largest rectangle of the frame's shape that fits in `rect`, centred.
Rectangle Fit(const Rectangle& rect, int width, int height) {
  // A frame without a size has no shape to keep and gets the whole rectangle.
  if (width <= 0 || height <= 0) return rect;
  // Cross products compare the two shapes without fractions. A 320 x 240 frame in 400 x 240 gives
  // 96000 against 76800, so the height is kept, the width becomes 76800 / 240 = 320 and x moves in
  // by 40.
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

void AddFill(std::vector<Layer>& layers, const Rectangle& area, const Color& color) {
  if (area.width <= 0 || area.height <= 0 || color.GetAlpha() == 0) return;
  Layer layer;
  layer.area = area;
  layer.color = color;
  layer.place = area;
  layers.push_back(std::move(layer));
}

void AddImage(std::vector<Layer>& layers, std::shared_ptr<const av::Image> image,
              std::shared_ptr<const av::Picture> picture, const Rectangle& place, const Rectangle& clip) {
  Layer layer;
  // `area` is the visible part, while `place` stays unclipped, so a picture partly off its parent
  // is cut off rather than squeezed.
  layer.area = Intersect(place, clip);
  layer.color = Color(0, 0, 0, 0);
  layer.image = std::move(image);
  layer.picture = std::move(picture);
  layer.place = place;
  if (layer.area.width > 0 && layer.area.height > 0) layers.push_back(std::move(layer));
}

void LayOutControl(std::vector<Layer>& layers, const Control& control, Point origin, const Rectangle& clip) {
  // A hidden control returns before its children are reached, so the whole subtree goes with it.
  if (!control.GetControlInternals().shown) return;
  const Rectangle local = control.GetBounds();
  const Rectangle rect(origin.x + local.x, origin.y + local.y, local.width, local.height);
  // Children are clipped to this rectangle too, so nothing is drawn outside any ancestor.
  const Rectangle inner = Intersect(rect, clip);
  const Color color = control.GetBackgroundColor();
  AddFill(layers, inner, color);
  if (auto* label = dynamic_cast<const Osp::Ui::Controls::Label*>(&control)) {
    if (label->GetInternals().image) AddImage(layers, label->GetInternals().image, nullptr, rect, inner);
  }
  if (auto* overlay = dynamic_cast<const Osp::Ui::Controls::OverlayPanel*>(&control)) {
    const VideoSurface& surface = *overlay->GetInternals().surface;
    // Until the surface has a frame, only the panel's background is listed.
    if (const auto& frame = surface.Frame()) {
      const Rectangle place = surface.KeepAspectRatio() ? Fit(rect, frame->Width(), frame->Height()) : rect;
      AddImage(layers, nullptr, frame, place, inner);
    }
  }
  if (auto* container = dynamic_cast<const Container*>(&control)) {
    for (int i = 0; i < container->GetControlCount(); ++i) {
      LayOutControl(layers, *container->GetControl(i), Point(rect.x, rect.y), inner);
    }
  }
}

// A label's bitmap is stretched over the whole control, so an opaque bitmap hides as much as an
// opaque background. Video frames are not considered here.
bool IsOpaqueControl(const Control& control) {
  if (control.GetBackgroundColor().GetAlpha() == 255) return true;
  auto* label = dynamic_cast<const Osp::Ui::Controls::Label*>(&control);
  return label && IsOpaqueImage(label->GetInternals().image);
}

Rectangle ScreenRect(const Control& control) {
  const Point o = ScreenOrigin(control);
  return Rectangle(o.x, o.y, control.GetBounds().width, control.GetBounds().height);
}

}  // namespace

Point ScreenOrigin(const Control& control) {
  Point origin(control.GetBounds().x, control.GetBounds().y);
  // The walk stops at the frame, whose own position is not added; this matches LayOut, which
  // starts at the form with origin 0,0. A control at 10,5 in a panel at 20,30 of a form at 0,0 is
  // at 30,35.
  for (const Container* p = control.GetParent(); p && !dynamic_cast<const Osp::Ui::Controls::Frame*>(p); p = p->GetParent()) {
    origin.x += p->GetBounds().x;
    origin.y += p->GetBounds().y;
  }
  return origin;
}

bool IsCovered(const Control& control) {
  const Rectangle target = ScreenRect(control);
  // Climbs from the control to the root, as a later sibling of any ancestor is also drawn over the
  // control. One sibling has to cover the target alone: two that hide half each do not count.
  for (const Control* c = &control; c->GetParent(); c = c->GetParent()) {
    const Container* parent = c->GetParent();
    bool after = false;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
      const Control* sibling = parent->GetControl(i);
      if (sibling == c) {
        after = true;
        continue;
      }
      if (after && sibling->GetControlInternals().shown && IsOpaqueControl(*sibling) && ContainsRect(ScreenRect(*sibling), target)) {
        return true;
      }
    }
    // A hidden control, or one inside a hidden parent, counts as covered.
    if (!c->GetControlInternals().shown) return true;
  }
  return false;
}

std::vector<Layer> LayOut(const Osp::Ui::Controls::Form& form) {
  std::vector<Layer> layers;
  LayOutControl(layers, form, Point(0, 0), Rectangle(0, 0, runtime::kScreenWidth, runtime::kScreenHeight));
  return layers;
}

void Render(const std::vector<Layer>& layers, av::Image& target) {
  target.width = runtime::kScreenWidth;
  target.height = runtime::kScreenHeight;
  // Resizing keeps old bytes when the size is unchanged, so each pixel must be painted again
  // below.
  target.rgba.resize(static_cast<size_t>(target.width) * target.height * 4);
  // A layer that an opaque one above hides entirely is not drawn at all.
  std::vector<std::optional<bool>> opaque(layers.size());
  // Worked out when first needed and then kept, since `hidden` may ask about the same layer many
  // times. An image that has to be scaled counts as not opaque, whatever its pixels.
  auto isOpaque = [&](size_t i) {
    if (!opaque[i]) {
      const Layer& layer = layers[i];
      // A picture drawn at its own size covers its area when each of its pixels is opaque.
      const av::Image* image = ImageOf(layer);
      opaque[i] = image ? image->width == layer.place.width && image->height == layer.place.height &&
                              IsOpaqueLayer(layer)
                        : layer.color.GetAlpha() == 255;
    }
    return *opaque[i];
  };
  // The layer that hides this one may itself be skipped: whatever hides it contains this area as
  // well, so the topmost opaque one is still drawn.
  auto hidden = [&](size_t i) {
    // From the top down: the still picture over everything answers first.
    for (size_t j = layers.size() - 1; j > i; --j) {
      if (ContainsRect(layers[j].area, layers[i].area) && isOpaque(j)) return true;
    }
    return false;
  };
  const Rectangle screen(0, 0, target.width, target.height);
  bool covered = false;
  for (size_t i = 0; i < layers.size() && !covered; ++i) {
    covered = ContainsRect(layers[i].area, screen) && isOpaque(i);
  }
  // Black is needed only when no single opaque layer fills the screen; where one does, it
  // overwrites whatever the target held before.
  if (!covered) FillRect(target, screen, Color(0, 0, 0, 255));
  for (size_t i = 0; i < layers.size(); ++i) {
    if (hidden(i)) continue;
    const Layer& layer = layers[i];
    if (const av::Image* image = ImageOf(layer)) {
      DrawImage(target, *image, layer.place, layer.area, IsOpaqueLayer(layer));
    } else {
      FillRect(target, layer.area, layer.color);
    }
  }
}

void RenderOver(const std::vector<Layer>& before, const std::vector<Layer>& layers, av::Image& target) {
  const auto onlyFramesChanged = [&] {
    // The old pixels can be built on only if they are a valid picture of screen size and the
    // layers pair up one to one.
    if (target.width != runtime::kScreenWidth || target.height != runtime::kScreenHeight || !target.IsValid() ||
        before.size() != layers.size()) {
      return false;
    }
    for (size_t i = 0; i < layers.size(); ++i) {
      const Layer& layer = layers[i];
      if (layer == before[i]) continue;
      // The new frame must overwrite each pixel of the old one, hence the same area and place, its
      // own size and full opacity. Otherwise parts of the old frame would remain or show through.
      if (!layer.picture || !before[i].picture || layer.area != before[i].area || layer.place != before[i].place ||
          layer.picture->Width() != layer.place.width || layer.picture->Height() != layer.place.height ||
          !layer.picture->Opaque()) {
        return false;
      }
      // Anything later in the list that overlaps the frame would be painted over by it, so that
      // case needs a full render. Areas that merely touch have an overlap of width or height zero
      // and do no harm.
      for (size_t j = i + 1; j < layers.size(); ++j) {
        const Rectangle overlap = Intersect(layers[j].area, layer.area);
        if (overlap.width > 0 && overlap.height > 0) return false;
      }
    }
    return true;
  };
  if (!onlyFramesChanged()) {
    Render(layers, target);
    return;
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    // Passing true for opaque rests on the check above, which let only opaque frames at their own
    // size through as changed layers.
    if (!(layers[i] == before[i])) DrawImage(target, layers[i].picture->Pixels(), layers[i].place, layers[i].area, true);
  }
}

void ComposeForm(const Osp::Ui::Controls::Form& form, av::Image& target) { Render(LayOut(form), target); }

}  // namespace osp::ui
