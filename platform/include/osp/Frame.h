// The application's one top-level window, which holds its forms and shows
// the current one.
#pragma once

#include <memory>

#include "osp/Container.h"
#include "osp/Form.h"

namespace Osp::Ui::Controls {

class Frame : public Container {
 public:
  Frame();
  ~Frame() override;
  result Construct();
  result SetCurrentForm(const Form& form);
  Form* GetCurrentForm() const;
  const char* GetClassName() const override { return "Frame"; }

  // Platform-side: what the platform keeps for the frame.
  struct Internals;
  Internals& GetInternals() const { return *internals_; }

 protected:
  void OnControlAdded(Control& control) override;

 private:
  std::unique_ptr<Internals> internals_;
};

}  // namespace Osp::Ui::Controls
