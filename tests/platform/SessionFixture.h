// A platform session on the headless backend with no application, for
// testing services that need the event loop.
#pragma once

#include <gtest/gtest.h>

#include "HeadlessHost.h"
#include "runtime/Session.h"

// Host input that goes nowhere, for attaching the host without an application.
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

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : host_(KeepingSpeaker()), session_(host_, {"/nonexistent", &log_, &trace_}) {}

  static mimlow::headless::HeadlessConfig KeepingSpeaker() {
    mimlow::headless::HeadlessConfig config;
    config.keepSpeakerSamples = true;
    return config;
  }

  osp::runtime::EventLoop& Loop() { return session_.Loop(); }
  osp::runtime::Time Now() const { return session_.Now(); }
  std::vector<std::string> TraceLines() const { return trace_.Lines(); }

  mimlow::headless::HeadlessHost host_;
  osp::runtime::MemorySink log_;
  osp::runtime::MemorySink trace_;
  osp::runtime::Session session_;
};
