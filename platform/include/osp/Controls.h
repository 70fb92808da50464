// Forms and controls: the frame, its forms, and the labels and panels a form
// holds. Controls added later lie above those added before them.
#pragma once

#include <memory>
#include <vector>

#include "osp/Graphics.h"
#include "osp/Object.h"
#include "osp/Result.h"
#include "osp/String.h"
#include "osp/Timer.h"

namespace osp::ui {
class VideoSurface;
}

namespace Osp::Ui {

class Control;

enum KeyCode {
  KEY_INVALID = 0,
  KEY_SIDE_UP,
  KEY_SIDE_DOWN,
  KEY_OK,
  KEY_CLEAR,
  KEY_CAMERA,
  KEY_SWITCH,
  KEY_0,
  KEY_1,
  KEY_2,
  KEY_3,
  KEY_4,
  KEY_5,
  KEY_6,
  KEY_7,
  KEY_8,
  KEY_9,
  KEY_ASTERISK,
  KEY_SHARP,
  KEY_LEFT,
  KEY_UP,
  KEY_DOWN,
  KEY_RIGHT,
  KEY_ENTER,
  KEY_BACKSPACE,
  KEY_SPACE,
  KEY_END,
  KEY_POWER_HOLD,
  KEY_MAX,
};

enum TouchStatus { TOUCH_PRESSED, TOUCH_LONG_PRESSED, TOUCH_RELEASED, TOUCH_MOVED, TOUCH_DOUBLE_PRESSED, TOUCH_FOCUS_IN, TOUCH_FOCUS_OUT };

class TouchEventInfo {
 public:
  TouchEventInfo(TouchStatus status, Graphics::Point start, Graphics::Point current)
      : status_(status), start_(start), current_(current) {}
  TouchStatus GetTouchStatus() const { return status_; }
  Graphics::Point GetStartPosition() const { return start_; }
  Graphics::Point GetCurrentPosition() const { return current_; }
  unsigned long GetPointId() const { return 0; }

 private:
  TouchStatus status_;
  Graphics::Point start_;
  Graphics::Point current_;
};

class IKeyEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnKeyPressed(const Control& source, KeyCode keyCode) = 0;
  virtual void OnKeyReleased(const Control& source, KeyCode keyCode) = 0;
  virtual void OnKeyLongPressed(const Control& source, KeyCode keyCode) = 0;
};

class ITouchEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnTouchPressed(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchLongPressed(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchReleased(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchMoved(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchDoublePressed(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchFocusIn(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchFocusOut(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
};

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
  void SetParent(Container* parent) { parent_ = parent; }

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

// A control that holds others. It owns the controls added to it.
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

namespace Osp::Ui::Controls {

enum Orientation {
  ORIENTATION_NONE = 0,
  ORIENTATION_PORTRAIT = 1,
  ORIENTATION_LANDSCAPE = 2,
  ORIENTATION_PORTRAIT_REVERSE = 3,
  ORIENTATION_LANDSCAPE_REVERSE = 4,
  ORIENTATION_AUTOMATIC = 5,
};

enum FormStyle : unsigned long { FORM_STYLE_NORMAL = 0 };

enum GroupStyle { GROUP_STYLE_NONE = 0, GROUP_STYLE_SINGLE, GROUP_STYLE_TOP, GROUP_STYLE_MIDDLE, GROUP_STYLE_BOTTOM };

class Form : public Container {
 public:
  Form();
  ~Form() override;
  result Construct(unsigned long formStyle);
  result SetOrientation(Orientation orientation);
  Orientation GetOrientation() const { return orientation_; }
  virtual result OnInitializing();
  virtual result OnTerminating();
  const char* GetClassName() const override { return "Form"; }

 private:
  Orientation orientation_ = ORIENTATION_PORTRAIT;
};

class Label : public Control {
 public:
  Label();
  ~Label() override;
  result Construct(const Graphics::Rectangle& rect, const Base::String& text);
  result SetBackgroundBitmap(const Graphics::Bitmap& bitmap);
  const char* GetClassName() const override { return "Label"; }

  // Platform-side.
  const std::shared_ptr<const osp::av::Image>& GetBackgroundImage() const { return image_; }

 private:
  Base::String text_;
  std::shared_ptr<const osp::av::Image> image_;
};

class Panel : public Container {
 public:
  Panel();
  ~Panel() override;
  result Construct(const Graphics::Rectangle& rect, GroupStyle groupStyle = GROUP_STYLE_NONE);
  const char* GetClassName() const override { return "Panel"; }
};

// A panel that a player renders video into.
class OverlayPanel : public Panel {
 public:
  OverlayPanel();
  ~OverlayPanel() override;
  result Construct(const Graphics::Rectangle& rect);
  result GetBackgroundBufferInfo(Graphics::BufferInfo& info) const;
  result SetRendererAspectRatio(bool keepAspectRatio);
  const char* GetClassName() const override { return "OverlayPanel"; }

  // Platform-side.
  osp::ui::VideoSurface& Surface() const { return *surface_; }

 private:
  std::shared_ptr<osp::ui::VideoSurface> surface_;
};

class Frame : public Container {
 public:
  Frame();
  ~Frame() override;
  result Construct();
  result SetCurrentForm(const Form& form);
  Form* GetCurrentForm() const;
  const char* GetClassName() const override { return "Frame"; }

  // Platform-side, untraced.
  Form* CurrentForm() const { return current_; }

 protected:
  void OnControlAdded(Control& control) override;

 private:
  Form* current_ = nullptr;
};

}  // namespace Osp::Ui::Controls
