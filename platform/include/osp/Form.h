// A screenful of controls that the frame shows one at a time.
#pragma once

#include "osp/Container.h"

namespace Osp::Ui::Controls {

enum Orientation {
  ORIENTATION_NONE = 0,
  ORIENTATION_PORTRAIT = 1,
  ORIENTATION_LANDSCAPE = 2,
  ORIENTATION_PORTRAIT_REVERSE = 3,
  ORIENTATION_LANDSCAPE_REVERSE = 4,
  ORIENTATION_AUTOMATIC = 5,
};

// The fixed underlying type matches the parameter of Construct, so a style passes without a cast.
enum FormStyle : unsigned long { FORM_STYLE_NORMAL = 0 };

class Form : public Container {
 public:
  Form();
  ~Form() override;
  result Construct(unsigned long formStyle);
  result SetOrientation(Orientation orientation);
  Orientation GetOrientation() const { return orientation_; }
  virtual result OnInitializing();
  virtual result OnTerminating();
  // A class derived from Form also reports "Form" unless it overrides this.
  const char* GetClassName() const override { return "Form"; }

 private:
  // GetOrientation reports portrait, not ORIENTATION_NONE, on a new form.
  Orientation orientation_ = ORIENTATION_PORTRAIT;
};

}  // namespace Osp::Ui::Controls
