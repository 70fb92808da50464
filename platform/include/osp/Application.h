// The application runner: Execute creates the application through its
// factory, delivers its lifecycle callbacks on the event thread, and returns
// when the application has ended.
#pragma once

#include "osp/Collection.h"
#include "osp/Controls.h"
#include "osp/Graphics.h"
#include "osp/PowerManager.h"
#include "osp/Result.h"
#include "osp/String.h"

namespace Osp::App {

enum AppAttributeType { APP_ATTRIBUTE_NONE = 0, APP_ATTRIBUTE_LANDSCAPE = 1 };

// Key-value store the runner hands to the lifecycle callbacks. Nothing is kept
// across runs.
class AppRegistry : public Base::Object {};

// The application's resource files, under the resource folder.
class AppResource : public Base::Object {
 public:
  // A new bitmap decoded from the named resource, or null if it cannot be
  // read or decoded. The caller owns it.
  Graphics::Bitmap* GetBitmapN(const Base::String& resourceName) const;
};

class AppFrame : public Base::Object {
 public:
  virtual Ui::Controls::Frame* GetFrame() = 0;
};

class Application;
typedef Application* (*ApplicationInstanceFactory)();

class Application : public Base::Object {
 public:
  ~Application() override;

  static result Execute(ApplicationInstanceFactory factory, const Base::Collection::IList* arguments,
                        AppAttributeType attribute);
  static Application* GetInstance();

  AppFrame* GetAppFrame() const;
  AppResource* GetAppResource() const;
  // Asks the runner to end the application after the current callback.
  result Terminate();

  virtual bool OnAppInitializing(AppRegistry& registry) = 0;
  virtual bool OnAppTerminating(AppRegistry& registry, bool urgentTermination = false) = 0;
  virtual void OnForeground() {}
  virtual void OnBackground() {}
  virtual void OnLowMemory() {}
  virtual void OnBatteryLevelChanged(System::BatteryLevel) {}

 protected:
  Application();
};

}  // namespace Osp::App
