// Host input that goes nowhere, for attaching a host without an application.
#pragma once

#include "runtime/Host.h"

struct NoInput : osp::runtime::HostEvents {
  void OnTouch(osp::runtime::TouchPhase, int, int) override {}
  void OnKey(osp::runtime::KeyPhase, int) override {}
  void OnBackground() override {}
  void OnForeground() override {}
  void OnScreenOff() override {}
  void OnScreenOn() override {}
  void OnLowMemory() override {}
  void OnQuitRequested() override {}
};
