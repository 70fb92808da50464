// A control that shows a background colour or bitmap.
#pragma once

#include <memory>

#include "osp/Control.h"
#include "osp/Graphics.h"
#include "osp/String.h"

namespace Osp::Ui::Controls {

class Label : public Control {
 public:
  Label();
  ~Label() override;
  result Construct(const Graphics::Rectangle& rect, const Base::String& text);
  result SetBackgroundBitmap(const Graphics::Bitmap& bitmap);
  const char* GetClassName() const override { return "Label"; }

  // Platform-side: what the platform keeps for the label.
  struct Internals;
  Internals& GetInternals() const { return *internals_; }

 private:
  Base::String text_;
  std::unique_ptr<Internals> internals_;
};

}  // namespace Osp::Ui::Controls
