// A composed screen, as the application last drew it: the layers to draw,
// rendered into pixels only when the display asks for them.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/Host.h"
#include "ui/Compositor.h"

namespace osp::ui {

// A composition's layers and the pixels worked out for them.
struct ComposedPixels {
  std::vector<Layer> layers;
  av::Image pixels;
};

// Where compositions leave their pixels as they go, for the next one to
// draw over: only what changed is drawn again, into memory already in use.
// The last one to go may let go on another thread (a recording's).
struct PixelReturns {
  std::mutex mutex;
  std::optional<ComposedPixels> last;  // guarded by mutex

  std::optional<ComposedPixels> Take();
};

class Composition final : public runtime::ScreenPicture {
 public:
  explicit Composition(std::vector<Layer> layers) : layers_(std::move(layers)) {}
  // Drawn over `earlier` when its pixels are asked for; leaves its own in
  // `returns` as it goes.
  Composition(std::vector<Layer> layers, std::shared_ptr<PixelReturns> returns, std::optional<ComposedPixels> earlier)
      : layers_(std::move(layers)), returns_(std::move(returns)), earlier_(std::move(earlier)) {}
  ~Composition() override;
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  const std::vector<Layer>& Layers() const { return layers_; }
  const av::Image& Pixels() const override;

 private:
  std::vector<Layer> layers_;
  std::shared_ptr<PixelReturns> returns_;
  mutable std::optional<ComposedPixels> earlier_;
  mutable std::optional<av::Image> pixels_;
};

}  // namespace osp::ui
