// A control that holds others. It owns the controls added to it; those added
// later lie above those added before them.
#pragma once

#include <memory>
#include <vector>

#include "osp/Control.h"

namespace Osp::Ui {

class Container : public Control {
 public:
  ~Container() override;
  virtual result AddControl(const Control& control);
  int GetControlCount() const;
  Control* GetControl(int index) const;

 protected:
  Container() = default;
  // Called by AddControl once the control is in place.
  virtual void OnControlAdded(Control&) {}

 private:
  std::vector<std::unique_ptr<Control>> children_;
};

}  // namespace Osp::Ui
