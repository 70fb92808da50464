// What every control has: bounds, a background colour, whether it is shown,
// and its key and touch listeners.
#pragma once

#include <vector>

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

  // Platform-side.
  virtual const char* GetClassName() const = 0;
  bool IsConstructed() const { return constructed_; }
  bool IsShown() const { return shown_; }
  const std::vector<IKeyEventListener*>& KeyListeners() const { return keyListeners_; }
  const std::vector<ITouchEventListener*>& TouchListeners() const { return touchListeners_; }

 protected:
  Control();
  void MarkConstructed(const Graphics::Rectangle& bounds);

 private:
  friend class Container;
  bool constructed_ = false;
  bool shown_ = true;
  Graphics::Rectangle bounds_;
  Graphics::Color background_{0, 0, 0, 0};
  Container* parent_ = nullptr;
  std::vector<IKeyEventListener*> keyListeners_;
  std::vector<ITouchEventListener*> touchListeners_;
};

}  // namespace Osp::Ui
