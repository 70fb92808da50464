/*
 * Checks that updating an existing picture gives the same pixels as drawing from nothing, and that
 * pixel memory passes from one composition to the next. Small helpers build layers, and a fresh
 * rendering serves as the reference. Layers are listed from bottom to top, so their order in each
 * vector matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ui/Composition.h"
#include "ui/Compositor.h"

namespace osp::ui {
namespace {

using Osp::Graphics::Color;
using Osp::Graphics::Rectangle;

Layer Fill(Rectangle area, Color color) {
  Layer layer;
  layer.area = area;
  layer.color = color;
  layer.place = area;
  return layer;
}

// The picture is made exactly as large as its place. The shade tells one frame from another, and
// an alpha below 255 lets the layers beneath show through.
Layer Frame(Rectangle place, std::uint8_t shade, std::uint8_t alpha = 255) {
  Layer layer;
  layer.area = place;
  layer.color = Color(0, 0, 0, 0);
  layer.picture = std::make_shared<const av::Picture>(av::Image::Filled(place.width, place.height, shade, 0, 0, alpha));
  layer.place = place;
  return layer;
}

av::Image Rendered(const std::vector<Layer>& layers) {
  av::Image image;
  Render(layers, image);
  return image;
}

// Drawn over the picture of the layers before, the picture of the layers
// after is what it would be drawn afresh, whatever changed.
TEST(Composition, DrawnOverTheEarlierPictureItIsWhatItWouldBeAfresh) {
  const Rectangle panel(40, 0, 320, 240);
  // Covers rows 200 to 239, overlapping the panel's lowest 40 rows, so a changed frame must not
  // paint over the bar.
  const Rectangle top(0, 200, 400, 40);
  const std::vector<Layer> background = {Fill(Rectangle(0, 0, 400, 240), Color(0, 0, 90, 255))};
  struct Case {
    const char* name;
    std::vector<Layer> before;
    std::vector<Layer> after;
  };
  // Puts the background first, so that the extra layers lie above it.
  const auto with = [&](std::vector<Layer> extra) {
    std::vector<Layer> layers = background;
    layers.insert(layers.end(), extra.begin(), extra.end());
    return layers;
  };
  // Each case leaves something old to get rid of. The moved frame, for instance, covered columns
  // 40 to 359 and now covers 0 to 319, so columns 320 to 359 must show the background again.
  const Case cases[] = {
      {"the next frame", with({Frame(panel, 10)}), with({Frame(panel, 20)})},
      {"the next frame under a bar", with({Frame(panel, 10), Fill(top, Color(0, 90, 0, 255))}),
       with({Frame(panel, 20), Fill(top, Color(0, 90, 0, 255))})},
      {"a translucent frame", with({Frame(panel, 10)}), with({Frame(panel, 20, 100)})},
      {"a frame that moved", with({Frame(panel, 10)}), with({Frame(Rectangle(0, 0, 320, 240), 20)})},
      {"the frame gone", with({Frame(panel, 10)}), background},
      {"a new background", with({Frame(panel, 10)}),
       {Fill(Rectangle(0, 0, 400, 240), Color(90, 0, 0, 255)), Frame(panel, 20)}},
  };
  for (const Case& c : cases) {
    av::Image target = Rendered(c.before);
    // The target still holds the earlier picture here, and RenderOver has to bring it up to date
    // in place.
    RenderOver(c.before, c.after, target);
    EXPECT_TRUE(target == Rendered(c.after)) << c.name;
  }
}

TEST(Composition, TheNextOneDrawsOverThePixelsTheLastOneLeft) {
  auto returns = std::make_shared<PixelReturns>();
  const std::vector<Layer> first = {Frame(Rectangle(0, 0, 400, 240), 10)};
  const std::vector<Layer> second = {Frame(Rectangle(0, 0, 400, 240), 20)};
  const std::uint8_t* memory = nullptr;
  {
    const Composition earlier(first, returns, std::nullopt);
    // Kept only to compare addresses; it is not read through after the composition has gone. The
    // end of this block is what hands the pixels to the returns.
    memory = earlier.Pixels().rgba.data();
  }
  const Composition next(second, returns, returns->Take());
  EXPECT_EQ(next.Pixels().rgba.data(), memory);
  // Reused memory still held the first frame's shade, and none of it may remain.
  EXPECT_TRUE(next.Pixels() == Rendered(second));
  EXPECT_FALSE(returns->Take());  // taken once
}

}  // namespace
}  // namespace osp::ui
