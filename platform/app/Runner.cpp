/*
 * Takes one application from start to end on the session's event loop. Run builds the screen and
 * touch dispatcher over the frame, registers with the session, queues Initialize and stays in the
 * loop, while the host's events come in through the handlers and go on to the application, its
 * current form or its listeners. Touches and keys must first pass ReceivesInput, whose two
 * conditions the background and screen handlers keep up to date. RequestTermination ends the loop,
 * and Run then takes everything down.
 */
#include "app/Runner.h"

#include <vector>

#include "media/CaptureDevice.h"
#include "media/PlaybackDevice.h"
#include "media/Speaker.h"
#include "osp/Controls.h"
#include "runtime/Call.h"
#include "ui/ControlInternals.h"

namespace osp::app {

using runtime::DeliverEvent;
using runtime::TraceArgs;

namespace {

constexpr std::chrono::milliseconds kKeyLongPress{1000};

}  // namespace

AppFrameImpl::AppFrameImpl() : frame_(std::make_unique<Osp::Ui::Controls::Frame>()) { frame_->Construct(); }

Osp::Ui::Controls::Frame* AppFrameImpl::GetFrame() {
  return runtime::Call("AppFrame::GetFrame").ReturnObject(frame_.get(), "Frame");
}

Runner::Runner(runtime::Session& session, Osp::App::Application& application)
    : session_(session), application_(application), appFrame_(std::make_unique<AppFrameImpl>()) {}

Runner::~Runner() {
  // Leaves the session alone when it holds another runner, or none because Run has already cleared
  // it.
  if (session_.GetRunner() == this) session_.SetRunning(nullptr, nullptr);
}

Runner* Runner::Current() {
  runtime::Session* session = runtime::Session::Current();
  return session ? session->GetRunner() : nullptr;
}

result Runner::Run() {
  screen_ = std::make_unique<ui::Screen>(session_.GetHost(), appFrame_->FrameRef());
  session_.SetRunning(this, screen_.get());
  touches_ = std::make_unique<ui::TouchDispatcher>(session_.Loop(), appFrame_->FrameRef());
  // Posted, not called, so that OnAppInitializing runs inside the loop and a failure there can end
  // it with Quit.
  session_.Loop().Post([this] { Initialize(); });
  session_.GetHost().Attach(session_.Loop(), *this);
  session_.Loop().Run();

  // Reached after a failed OnAppInitializing too. The runner and screen are still registered here,
  // so the callback can use them.
  DeliverEvent("Application::OnAppTerminating", TraceArgs(TraceArgs::Name{"AppRegistry"}, false),
               [this] { application_.OnAppTerminating(registry_, false); });
  session_.EndRun();
  session_.GetHost().Detach();
  if (keyLongPress_) session_.Loop().Cancel(*keyLongPress_);
  // The session holds plain pointers to both, so they are cleared before the screen goes.
  session_.SetRunning(nullptr, nullptr);
  touches_.reset();
  screen_.reset();
  // The session takes over the frame, which leaves appFrame_ null: GetAppFrame and a second Run
  // are out of the question from here on.
  session_.KeepUntilEnd(std::shared_ptr<AppFrameImpl>(std::move(appFrame_)));
  return outcome_;
}

void Runner::Initialize() {
  bool initialized = false;
  DeliverEvent("Application::OnAppInitializing", TraceArgs(TraceArgs::Name{"AppRegistry"}),
               [&] { initialized = application_.OnAppInitializing(registry_); });
  if (!initialized) {
    outcome_ = E_INIT_FAILED;
    RequestTermination();
  }
}

// Only stops the loop; OnAppTerminating follows from Run, not from inside the caller.
void Runner::RequestTermination() { session_.Loop().Quit(); }

void Runner::OnTouch(runtime::TouchPhase phase, int x, int y) {
  if (!ReceivesInput()) return;
  switch (phase) {
    case runtime::TouchPhase::Down: touches_->Down(x, y); break;
    case runtime::TouchPhase::Move: touches_->Move(x, y); break;
    case runtime::TouchPhase::Up: touches_->Up(x, y); break;
  }
}

void Runner::OnKey(runtime::KeyPhase phase, int keyCode) {
  if (!ReceivesInput()) return;
  Osp::Ui::Controls::Form* form = appFrame_->FrameRef().GetInternals().current;
  if (!form) return;
  const auto code = static_cast<Osp::Ui::KeyCode>(keyCode);
  auto deliver = [form, code](const char* name, void (Osp::Ui::IKeyEventListener::*callback)(const Osp::Ui::Control&, Osp::Ui::KeyCode)) {
    // A copy, so a callback that adds or removes listeners does not upset the loop.
    const auto listeners = form->GetControlInternals().keyListeners;
    for (Osp::Ui::IKeyEventListener* listener : listeners) {
      DeliverEvent(std::string("IKeyEventListener::") + name, TraceArgs(TraceArgs::Name{"Form"}, static_cast<int>(code)),
                   [&] { (listener->*callback)(*form, code); });
    }
  };
  // One timer serves all keys, and the next key event cancels it: a key let go after 400 ms gives
  // no long press, one held for 1300 ms gives pressed, long pressed, released. A further Down
  // starts the second anew.
  if (keyLongPress_) {
    session_.Loop().Cancel(*keyLongPress_);
    keyLongPress_.reset();
  }
  if (phase == runtime::KeyPhase::Down) {
    deliver("OnKeyPressed", &Osp::Ui::IKeyEventListener::OnKeyPressed);
    keyLongPress_ = session_.Loop().PostAfter(kKeyLongPress, [this, deliver] {
      // The timer has fired, so its id is forgotten before the listeners run and the release has
      // nothing to cancel.
      keyLongPress_.reset();
      deliver("OnKeyLongPressed", &Osp::Ui::IKeyEventListener::OnKeyLongPressed);
    });
  } else {
    deliver("OnKeyReleased", &Osp::Ui::IKeyEventListener::OnKeyReleased);
  }
}

bool Runner::ReceivesInput() const { return inForeground_ && screen_->IsPowered(); }

void Runner::OnBackground() {
  inForeground_ = false;
  DeliverEvent("Application::OnBackground", TraceArgs(), [this] { application_.OnBackground(); });
  session_.GetSpeaker().Hush();
}

void Runner::OnForeground() {
  inForeground_ = true;
  DeliverEvent("Application::OnForeground", TraceArgs(), [this] { application_.OnForeground(); });
}

void Runner::OnScreenOff() {
  // Recorded even without a listener, because ReceivesInput depends on it.
  screen_->SetPowered(false);
  if (!screenListener_) return;
  DeliverEvent("IScreenEventListener::OnScreenOff", TraceArgs(), [this] { screenListener_->OnScreenOff(); });
  session_.GetSpeaker().Hush();
}

void Runner::OnScreenOn() {
  screen_->SetPowered(true);
  if (!screenListener_) return;
  DeliverEvent("IScreenEventListener::OnScreenOn", TraceArgs(), [this] { screenListener_->OnScreenOn(); });
}

void Runner::OnLowMemory() {
  DeliverEvent("Application::OnLowMemory", TraceArgs(), [this] { application_.OnLowMemory(); });
}

void Runner::OnQuitRequested() { RequestTermination(); }

void Runner::OnCaptureDeviceAdded() {
  // A copy: a device told may make or drop others.
  const std::vector<media::CaptureDevice*> captures = session_.Devices().captures;
  for (media::CaptureDevice* capture : captures) capture->OnDeviceAdded();
}

void Runner::OnPlaybackDeviceAdded() {
  session_.GetSpeaker().OnDeviceAdded();
  const std::vector<media::PlaybackDevice*> playbacks = session_.Devices().playbacks;
  for (media::PlaybackDevice* playback : playbacks) playback->OnDeviceAdded();
}

}  // namespace osp::app
