// What every control has: bounds, a background colour, whether it is shown,
// and its key and touch listeners.
#pragma once

#include <memory>

#include "osp/Graphics.h"
#include "osp/KeyEventListener.h"
#include "osp/Object.h"
#include "osp/Result.h"
#include "osp/TouchEventListener.h"

namespace Osp::Ui {

class Container;

class Control : public Base::Object {
 public:
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual result SetShowState(bool show);
  bool GetShowState() const;
  result Draw();
  virtual result Show();
  virtual result SetBackgroundColor(const Graphics::Color& color);
  Graphics::Color GetBackgroundColor() const;
  Graphics::Rectangle GetBounds() const;
  result SetBounds(const Graphics::Rectangle& bounds);
  result AddKeyEventListener(const IKeyEventListener& listener);
  result AddTouchEventListener(const ITouchEventListener& listener);
  Container* GetParent() const;

  // Platform-side: the control's kind, for the trace.
  virtual const char* GetClassName() const = 0;

  // Platform-side: what the platform keeps for every control. Named apart
  // from the GetInternals of the controls that keep more, which would hide it.
  struct Internals;
  Internals& GetControlInternals() const { return *controlInternals_; }

 protected:
  Control();

 private:
  std::unique_ptr<Internals> controlInternals_;
};

}  // namespace Osp::Ui
