// A platform session on the headless backend with no application, for
// testing services that need the event loop.
#pragma once

#include <gtest/gtest.h>

#include "HeadlessHost.h"
#include "NoInput.h"
#include "runtime/Session.h"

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
