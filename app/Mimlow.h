// The application object: creates the form and forwards lifecycle and screen
// events to it.
#pragma once

#include "osp/Application.h"
#include "osp/PowerManager.h"

class Mimlow : public Osp::App::Application, public Osp::System::IScreenEventListener {
 public:
  static Osp::App::Application* CreateInstance(void);

  Mimlow();
  virtual ~Mimlow();

  virtual bool OnAppInitializing(Osp::App::AppRegistry& appRegistry);
  virtual bool OnAppTerminating(Osp::App::AppRegistry& appRegistry, bool urgentTermination = false);
  virtual void OnForeground(void);
  virtual void OnBackground(void);
  virtual void OnLowMemory(void);
  virtual void OnBatteryLevelChanged(Osp::System::BatteryLevel batteryLevel);
  virtual void OnScreenOn(void);
  virtual void OnScreenOff(void);
};
