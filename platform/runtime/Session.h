// One run of the platform: the host it runs on, its event loop, log, trace,
// resource folder and injected faults, and what lives for the run: the
// speaker, the media devices that exist, the application's runner, screen
// and frame. The launcher (or a test) makes one before it calls the
// application's entry, and the platform's services find all of it through
// Session::Current(). One session at a time; one after another in a process
// is fine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/EventLoop.h"
#include "runtime/Faults.h"
#include "runtime/Host.h"
#include "runtime/LineSink.h"
#include "runtime/Logger.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"

namespace osp::app {
class Runner;
}
namespace osp::media {
class CaptureDevice;
class ClipPlayback;
class PlaybackDevice;
class Speaker;
}  // namespace osp::media
namespace osp::ui {
class Screen;
class VideoSurface;
}  // namespace osp::ui

namespace osp::runtime {

// The media devices that exist now, each list in the order they were made.
// A device that appears reaches those that lost theirs through it, and the
// soak test looks at them without calling the traced API.
struct LiveDevices {
  std::vector<media::CaptureDevice*> captures;
  std::vector<media::PlaybackDevice*> playbacks;
  std::vector<media::ClipPlayback*> players;
};

struct SessionOptions {
  std::filesystem::path resourceRoot;
  LineSink* log = nullptr;    // standard error when null
  LineSink* trace = nullptr;  // no trace when null
};

class Session {
 public:
  Session(Host& host, const SessionOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session being run, or null outside one.
  static Session* Current();
  // Whether the session numbered `serial` is the one being run: what an
  // object that may outlive its session asks before it touches it, since a
  // later session may be made at the same address.
  static bool IsCurrent(std::uint64_t serial);
  std::uint64_t Serial() const { return serial_; }

  Host& GetHost() { return host_; }
  EventLoop& Loop() { return loop_; }
  Faults& GetFaults() { return faults_; }
  Tracer& GetTracer() { return tracer_; }
  Logger& GetLogger() { return logger_; }
  const Resources& GetResources() const { return resources_; }
  Time Now() const { return host_.GetClock().Now(); }

  // What Math draws from: each run starts from the same state, so a run is
  // the same whatever ran before it in the process. Event thread only.
  std::mt19937& Random() { return random_; }
  media::Speaker& GetSpeaker() { return *speaker_; }
  LiveDevices& Devices() { return devices_; }
  // The overlay panels' video surfaces, by the address their buffer
  // descriptions carry.
  std::map<const void*, std::weak_ptr<ui::VideoSurface>>& VideoSurfaces() { return videoSurfaces_; }
  // The application's runner and its screen, while it runs; null otherwise.
  app::Runner* GetRunner() const { return runner_; }
  ui::Screen* GetScreen() const { return screen_; }
  void SetRunning(app::Runner* runner, ui::Screen* screen) {
    runner_ = runner;
    screen_ = screen;
  }

  // Keeps `object` until the session ends. A run's frame stays so: the
  // application's own objects may point into it after its run, and a later
  // run in the same session may still reach them.
  void KeepUntilEnd(std::shared_ptr<void> object) { kept_.push_back(std::move(object)); }

  // Hooks that run when the application's run ends, so that devices it never
  // released stop their streams and workers.
  using HookId = std::uint64_t;
  HookId AtRunEnd(std::function<void()> hook);
  void CancelRunEnd(HookId id);
  void EndRun();

 private:
  Host& host_;
  const std::uint64_t serial_;
  EventLoop loop_;
  Faults faults_;
  Tracer tracer_;
  Logger logger_;
  Resources resources_;
  std::mt19937 random_{1};
  LiveDevices devices_;
  std::map<const void*, std::weak_ptr<ui::VideoSurface>> videoSurfaces_;
  // Made with the session, destroyed before the loop and the host it uses.
  std::unique_ptr<media::Speaker> speaker_;
  app::Runner* runner_ = nullptr;
  ui::Screen* screen_ = nullptr;
  std::map<HookId, std::function<void()>> runEndHooks_;
  HookId nextHook_ = 1;
  std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace osp::runtime
