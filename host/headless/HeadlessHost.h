// The virtual-clock backend: time jumps to the next due event, input comes
// from a script (or a test), the screen is kept in memory and can be saved.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Script.h"
#include "runtime/Host.h"

namespace mimlow::headless {

struct HeadlessConfig {
  Script script;
  osp::runtime::Duration duration = std::chrono::seconds(30);
  long long tickOrigin = 0;  // the tick count the application reads at t = 0
};

class HeadlessHost final : public osp::runtime::Host {
 public:
  explicit HeadlessHost(HeadlessConfig config);
  ~HeadlessHost() override;

  // Runs `action` on the event thread at virtual time `at`, with the
  // platform's event sink. For tests; scripts use the same road.
  using Action = std::function<void(osp::runtime::HostEvents&)>;
  void At(osp::runtime::Time at, Action action);

  // What the display shows now, and how many frames it was given.
  const osp::av::Image& Screen() const { return shown_; }
  std::size_t PresentedFrames() const { return presented_; }

  // osp::runtime::Host
  osp::runtime::Clock& GetClock() override { return clock_; }
  osp::runtime::Waiter& GetWaiter() override { return waiter_; }
  void Attach(osp::runtime::EventLoop& loop, osp::runtime::HostEvents& events) override;
  void Detach() override;
  void Present(const osp::av::Image& screen) override;
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer& consumer,
                                                           std::string& error) override;
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                             std::string& error) override;

 private:
  void Play(const ScriptEvent& event);
  void SaveSnapshot(const std::filesystem::path& file);

  HeadlessConfig config_;
  osp::runtime::VirtualClock clock_;
  osp::runtime::VirtualWaiter waiter_;
  osp::runtime::EventLoop* loop_ = nullptr;
  osp::runtime::HostEvents* events_ = nullptr;
  std::vector<std::pair<osp::runtime::Time, Action>> actions_;
  std::vector<osp::runtime::EventLoop::TimerId> scheduled_;
  osp::av::Image shown_;
  std::size_t presented_ = 0;
};

}  // namespace mimlow::headless
