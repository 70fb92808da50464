// Runs one application: makes its frame, delivers its lifecycle callbacks and
// the host's input on the event loop, and ends it when asked.
#pragma once

#include <memory>

#include "osp/Application.h"
#include "runtime/Session.h"
#include "ui/Screen.h"
#include "ui/TouchDispatcher.h"

namespace osp::app {

class AppFrameImpl final : public Osp::App::AppFrame {
 public:
  AppFrameImpl();
  Osp::Ui::Controls::Frame* GetFrame() override;
  Osp::Ui::Controls::Frame& FrameRef() { return *frame_; }

 private:
  std::unique_ptr<Osp::Ui::Controls::Frame> frame_;
};

class Runner final : public runtime::HostEvents {
 public:
  Runner(runtime::Session& session, Osp::App::Application& application);
  ~Runner() override;
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // The runner of the current session's application while it runs, or null.
  static Runner* Current();

  // Runs the application until it ends; its result is Execute's.
  result Run();
  void RequestTermination();

  Osp::App::Application& GetApplication() { return application_; }
  Osp::App::AppFrame& GetAppFrame() { return *appFrame_; }
  Osp::App::AppResource& GetAppResource() { return resource_; }
  void SetScreenListener(Osp::System::IScreenEventListener* listener) { screenListener_ = listener; }

  // runtime::HostEvents
  void OnTouch(runtime::TouchPhase phase, int x, int y) override;
  void OnKey(runtime::KeyPhase phase, int keyCode) override;
  void OnBackground() override;
  void OnForeground() override;
  void OnScreenOff() override;
  void OnScreenOn() override;
  void OnLowMemory() override;
  void OnQuitRequested() override;
  void OnCaptureDeviceAdded() override;
  void OnPlaybackDeviceAdded() override;

 private:
  void Initialize();
  // Touches and keys reach an application that is shown: in the foreground,
  // with the screen on.
  bool ReceivesInput() const;

  runtime::Session& session_;
  Osp::App::Application& application_;
  Osp::App::AppRegistry registry_;
  Osp::App::AppResource resource_;
  std::unique_ptr<AppFrameImpl> appFrame_;
  std::unique_ptr<ui::Screen> screen_;
  std::unique_ptr<ui::TouchDispatcher> touches_;
  Osp::System::IScreenEventListener* screenListener_ = nullptr;
  std::optional<runtime::EventLoop::TimerId> keyLongPress_;
  bool inForeground_ = true;
  result outcome_ = E_SUCCESS;
};

}  // namespace osp::app
