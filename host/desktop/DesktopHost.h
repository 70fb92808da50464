// The desktop backend: a real window for the screen, the mouse as the finger,
// the keyboard as the phone's keys, and SDL's audio devices for the
// microphone and speaker, on the real clock.
#pragma once

#include <SDL_events.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "AudioDevices.h"
#include "DeviceCloser.h"
#include "DeviceOutage.h"
#include "DeviceRemoval.h"
#include "DeviceStatus.h"
#include "PendingCaptureStream.h"
#include "Recording.h"
#include "SdlPlaybackStream.h"
#include "SdlVideo.h"
#include "SdlWaiter.h"
#include "Visibility.h"
#include "Volume.h"
#include "Window.h"
#include "WindowTitle.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"

namespace mimlow::desktop {

struct DesktopConfig {
  WindowConfig window;
  std::optional<std::string> micDevice;
  std::optional<std::string> speakerDevice;
  // Devices lost (and found again) at set times, for tests: the host sends
  // itself the events SDL sends when a device is unplugged or plugged in.
  DeviceOutage microphoneOutage;
  DeviceOutage speakerOutage;
  // The speaker's volume, as it was left.
  int volumeStep = Volume::kSteps;
  bool muted = false;
};

class DesktopHost final : public osp::runtime::Host {
 public:
  // Null, with the reason, when no window can be opened.
  static std::unique_ptr<DesktopHost> Create(const DesktopConfig& config, std::string& error);
  ~DesktopHost() override;

  const Window& GetWindow() const { return *window_; }
  const Volume& GetVolume() const { return *volume_; }

  // osp::runtime::Host
  osp::runtime::Clock& GetClock() override { return clock_; }
  osp::runtime::Waiter& GetWaiter() override { return waiter_; }
  void Attach(osp::runtime::EventLoop& loop, osp::runtime::HostEvents& events) override;
  void Detach() override;
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture> picture) override;
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer& consumer,
                                                           std::string& error) override;
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                             std::string& error) override;

 private:
  explicit DesktopHost(DesktopConfig config);

  void OnSdlEvent(const SDL_Event& event);
  void OnWindowEvent(const SDL_WindowEvent& event);
  void OnKeyDown(const SDL_KeyboardEvent& event);
  void OnKeyUp(const SDL_KeyboardEvent& event);
  void OnTextInput(const SDL_TextInputEvent& event);
  void OnMouseButton(const SDL_MouseButtonEvent& event);
  void OnMouseMotion(const SDL_MouseMotionEvent& event);
  void LiftFinger();
  void ToggleScreen();
  void TakeScreenshot();
  // F9: starts a recording, or ends the one running.
  void ToggleRecording();
  // Ends the recording running, finished as far as it could be written.
  void StopRecording();
  // Carries the recording on now and then while nothing changes.
  void KeepRecordingUp();
  // Says `text` in the title for two seconds.
  void ShowNotice(std::string text);
  void UpdateTitle();
  // Each event reaches the platform as a loop task of its own.
  void Deliver(std::function<void(osp::runtime::HostEvents&)> event);
  void ScheduleOutage(const DeviceOutage& outage, Direction direction);
  // A stream of this direction was opened, or could not be.
  void Note(Direction direction, bool opened, const std::string& error);
  void Missing(Direction direction, const std::string& reason);
  // Looks for a missing device now and then until it can be opened again.
  void LookForReturn(Direction direction);
  // Tries the microphones waiting for their device; true when one opened.
  bool RetryPendingCaptures();

  DesktopConfig config_;
  osp::runtime::RealClock clock_;
  SdlVideo video_;
  // Up for the whole run, so that devices plugged in are reported even while
  // no stream is open.
  AudioSubsystem audio_;
  SdlWaiter waiter_;
  std::shared_ptr<Volume> volume_;  // shared with the speaker's device thread
  DeviceStatus status_;
  std::unique_ptr<Window> window_;

  osp::runtime::EventLoop* loop_ = nullptr;
  osp::runtime::HostEvents* events_ = nullptr;
  // How device threads and later tasks reach the loop while it is attached.
  std::optional<osp::runtime::GuardedPoster> poster_;
  DeviceRemoval removals_;
  DeviceCloser closer_;  // outlives every stream, as removals_ does
  std::vector<osp::runtime::EventLoop::TimerId> outageTimers_;
  TitleState title_;
  std::unique_ptr<Recording> recording_;
  std::optional<osp::runtime::EventLoop::TimerId> keepUpTimer_;
  std::optional<osp::runtime::EventLoop::TimerId> noticeTimer_;
  std::optional<osp::runtime::EventLoop::TimerId> lookFor_[2];  // capture, playback
  std::set<PendingCaptureStream*> pendingCaptures_;  // not yet opened
  // What the speaker plays, while a recording wants it.
  std::shared_ptr<PlayedTap> speakerTap_ = std::make_shared<PlayedTap>();

  std::shared_ptr<const osp::runtime::ScreenPicture> shown_;
  Visibility visibility_;
  bool screenOn_ = true;
  std::optional<Point> finger_;  // where the held finger last was
  std::set<int> keysDown_;
  // The key whose press may type a phone key, until its text arrives; and the
  // phone keys typed, by the key that typed them, until it is released.
  std::optional<SDL_Scancode> typingKey_;
  std::map<SDL_Scancode, int> typedKeys_;
};

}  // namespace mimlow::desktop
