/*
 * Joins SDL's window, input and audio devices to the application's event loop. Attach supplies the
 * loop and the receiver of events; until Detach, what OnSdlEvent gets is turned into keys, touches
 * and visibility changes, which Deliver posts to the loop instead of calling the receiver
 * directly. Present keeps the latest picture in shown_, from which repaints, screenshots and a new
 * recording are served. A microphone or speaker that is missing is looked for again on a timer.
 * Device status, recording state and short notices all meet in title_, which UpdateTitle puts on
 * the window.
 */
#include "DesktopHost.h"

#include <chrono>
#include <cstdio>

#include "DeviceRemoval.h"
#include "KeyMapping.h"
#include "Screenshot.h"
#include "SdlCaptureStream.h"
#include "SdlPlaybackStream.h"
#include "UserFolders.h"
#include "osp/Log.h"

namespace mimlow::desktop {

using osp::runtime::HostEvents;
using osp::runtime::KeyPhase;
using osp::runtime::TouchPhase;

// Opens the window only after the constructor, since a constructor could not return the reason for
// a failure. On either failure the partly built host is destroyed here, which works because Detach
// copes with having no loop.
std::unique_ptr<DesktopHost> DesktopHost::Create(const DesktopConfig& config, std::string& error) {
  auto host = std::unique_ptr<DesktopHost>(new DesktopHost(config));
  if (!host->video_.Ok()) {
    error = "cannot use the display: " + host->video_.Error();
    return nullptr;
  }
  host->window_ = Window::Open(config.window, error);
  if (!host->window_) return nullptr;
  host->waiter_.PollConnection(host->window_->DisplayConnection(), host->window_->QueuedEvents());
  return host;
}

DesktopHost::DesktopHost(DesktopConfig config)
    : config_(std::move(config)),
      waiter_(clock_, [this](const SDL_Event& e) { OnSdlEvent(e); }),
      volume_(std::make_shared<Volume>(config_.volumeStep, config_.muted)),
      status_([this](const std::string& title) {
        title_.name = title;
        // Create opens the window after construction, so until then the name is only kept in
        // title_.
        if (window_) UpdateTitle();
      }),
      shown_(std::make_shared<osp::runtime::ReadyPicture>(
          osp::av::Image::Filled(osp::runtime::kScreenWidth, osp::runtime::kScreenHeight, 0, 0, 0))) {
  speakerTap_->listener = [this](const std::vector<std::int16_t>& samples, std::size_t held) {
    // False from Sound ends the recording, the same rule as for Frame in Present and KeepUp on the
    // timer.
    if (recording_ && !recording_->Sound(samples, clock_.Now(), held)) StopRecording();
  };
}

DesktopHost::~DesktopHost() {
  // Must come before the window goes: stopping a recording ends in ShowNotice, which sets the
  // window's title.
  Detach();
  window_.reset();
}

void DesktopHost::Attach(osp::runtime::EventLoop& loop, HostEvents& events) {
  loop_ = &loop;
  events_ = &events;
  poster_.emplace(loop);
  ScheduleOutage(config_.microphoneOutage, Direction::Capture);
  ScheduleOutage(config_.speakerOutage, Direction::Playback);
}

namespace {
// Queues a made-up SDL event, so that a planned outage takes the same way through OnSdlEvent as a
// device really unplugged. For a removal `which` is the id of an open device, for an addition an
// index.
void PushAudioDeviceEvent(Uint32 type, Uint32 which, Direction direction) {
  SDL_Event event{};
  event.adevice.type = type;
  event.adevice.which = which;
  event.adevice.iscapture = direction == Direction::Capture;
  SDL_PushEvent(&event);
}
}  // namespace

void DesktopHost::ScheduleOutage(const DeviceOutage& outage, Direction direction) {
  if (outage.lostAt) {
    outageTimers_.push_back(loop_->PostAt(*outage.lostAt, [this, direction] {
      // The devices are asked for when the timer fires, not when it is set, so streams opened
      // after Attach are covered too.
      for (SDL_AudioDeviceID device : removals_.Watched(direction))
        PushAudioDeviceEvent(SDL_AUDIODEVICEREMOVED, device, direction);
    }));
  }
  if (outage.backAt) {
    // For an added device SDL gives its index; the first stands for any.
    outageTimers_.push_back(loop_->PostAt(*outage.backAt, [direction] {
      PushAudioDeviceEvent(SDL_AUDIODEVICEADDED, 0, direction);
    }));
  }
}

void DesktopHost::Detach() {
  // A recording running when the application ends is finished, not lost.
  StopRecording();
  // The timers go after StopRecording, whose ShowNotice may just have set a new notice timer on
  // this loop. A second call, as from the destructor, finds no loop and no recording and does
  // nothing harmful.
  if (loop_) {
    for (auto timer : outageTimers_) loop_->Cancel(timer);
    if (noticeTimer_) loop_->Cancel(*noticeTimer_);
    for (auto& timer : lookFor_) {
      if (timer) loop_->Cancel(*timer);
      timer.reset();
    }
  }
  outageTimers_.clear();
  noticeTimer_.reset();
  poster_.reset();
  loop_ = nullptr;
  events_ = nullptr;
}

void DesktopHost::Present(std::shared_ptr<const osp::runtime::ScreenPicture> picture) {
  // Ownership is shared because the picture is needed long after this call: for a repaint after a
  // render reset, a screenshot, or the first frame of a recording.
  shown_ = std::move(picture);
  window_->Show(shown_->Pixels());
  if (recording_ && !recording_->Frame(shown_->Pixels(), clock_.Now())) StopRecording();
}

// Returns null only while no loop is attached. When the device cannot be opened the caller still
// gets a stream, one that waits for the device, although `error` has been filled in.
std::unique_ptr<osp::runtime::CaptureStream> DesktopHost::OpenCapture(osp::runtime::CaptureConsumer& consumer,
                                                                      std::string& error) {
  if (!poster_) {
    error = "the microphone opens only while the application runs";
    return nullptr;
  }
  // Serves the attempt made now and, handed to the pending stream, the later ones as well. It
  // therefore reads the outage and the clock afresh at each call, and `consumer` has to outlive
  // the stream.
  auto open = [this, &consumer](std::string& why) -> std::unique_ptr<osp::runtime::CaptureStream> {
    if (config_.microphoneOutage.Gone(clock_.Now())) {
      why = "the microphone was disconnected";
      return nullptr;
    }
    return SdlCaptureStream::Open(poster_->Share(), removals_, closer_, consumer, config_.micDevice, why);
  };
  if (auto stream = open(error)) {
    Note(Direction::Capture, true, error);
    return stream;
  }
  // The application asks once: the stream waits for the device and listens
  // as soon as it opens.
  Missing(Direction::Capture, error);
  AppLog("[Error] no microphone: %s (listening once it is back)", error.c_str());
  // The caller owns the pending stream and pendingCaptures_ holds a bare pointer to it. The
  // callback takes that pointer out, as does a successful retry, so that RetryPendingCaptures does
  // not touch a stream that is gone.
  auto pending = std::make_unique<PendingCaptureStream>(
      std::move(open), [this](PendingCaptureStream& gone) { pendingCaptures_.erase(&gone); });
  pendingCaptures_.insert(pending.get());
  return pending;
}

bool DesktopHost::RetryPendingCaptures() {
  bool opened = false;
  // Walks a copy, since a stream that opens is erased from the set inside the loop.
  for (PendingCaptureStream* pending : std::vector(pendingCaptures_.begin(), pendingCaptures_.end())) {
    std::string error;
    if (!pending->Retry(error)) continue;
    pendingCaptures_.erase(pending);
    opened = true;
  }
  if (opened) {
    AppLog("microphone back");
    status_.Present(Direction::Capture);
  }
  return opened;
}

void DesktopHost::Note(Direction direction, bool opened, const std::string& error) {
  if (opened) {
    status_.Present(direction);
  } else {
    Missing(direction, error);
  }
}

void DesktopHost::Missing(Direction direction, const std::string& reason) {
  status_.Missing(direction, reason);
  LookForReturn(direction);
}

namespace {
// How often a missing device is looked for. SDL reports devices plugged in,
// but not those of a sound server that was restarted. Often enough that
// what is said just after the server came back is heard.
constexpr std::chrono::seconds kLookAgain{1};
}  // namespace

// Keeps at most one timer waiting for each direction, so repeated failures do not pile up checks.
// Each check that fails sets the next one: a device lost at 0 s and back at 2.5 s is found by the
// check at about 3 s.
void DesktopHost::LookForReturn(Direction direction) {
  auto& timer = lookFor_[direction == Direction::Capture ? 0 : 1];
  if (!loop_ || timer) return;
  // `timer` refers to a slot of the member lookFor_, not to a local, so the callback may use it
  // after this call. It empties the slot first, or the LookForReturn below would see a timer still
  // waiting and set none.
  timer = loop_->PostAfter(kLookAgain, [this, direction, &timer] {
    timer.reset();
    // A stream may have opened since the timer was set; then the search ends here.
    if (!status_.IsMissing(direction)) return;
    const auto& outage = direction == Direction::Capture ? config_.microphoneOutage : config_.speakerOutage;
    const auto& name = direction == Direction::Capture ? config_.micDevice : config_.speakerDevice;
    // SDL lists the devices when its audio starts and hears nothing of a
    // server that restarted, whose devices may come back in other places
    // of its lists: a device chosen by name is looked for in a fresh list.
    // Audio that could not start for want of a server starts now.
    if ((name && !name->empty()) || !audio_.Ok()) {
      closer_.Drain();  // a lost device still closing keeps SDL's audio up
      audio_.Restart();
    }
    // With microphone streams waiting, the retry is itself the test, and its opener checks the
    // planned outage. Otherwise the device is opened and closed as a trial, but not during a
    // planned outage, when the real device would still open and seem to be back.
    const bool back = direction == Direction::Capture && !pendingCaptures_.empty()
                          ? RetryPendingCaptures()
                          : !outage.Gone(clock_.Now()) && AudioDeviceOpens(direction, name);
    if (!back) {
      LookForReturn(direction);
      return;
    }
    // Back: reported as a device plugged in; the title changes once a
    // stream opens on it.
    if (direction == Direction::Capture) {
      Deliver([](HostEvents& e) { e.OnCaptureDeviceAdded(); });
    } else {
      Deliver([](HostEvents& e) { e.OnPlaybackDeviceAdded(); });
    }
  });
}

// Unlike OpenCapture this leaves no waiting stream behind: a failure gives null, and the
// application hears through OnPlaybackDeviceAdded when the speaker can be opened again.
std::unique_ptr<osp::runtime::PlaybackStream> DesktopHost::OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                                        std::string& error) {
  if (!poster_) {
    error = "the speaker opens only while the application runs";
    return nullptr;
  }
  if (config_.speakerOutage.Gone(clock_.Now())) {
    error = "the speaker was disconnected";
    Missing(Direction::Playback, error);
    return nullptr;
  }
  auto stream =
      SdlPlaybackStream::Open(poster_->Share(), removals_, consumer, config_.speakerDevice, error, speakerTap_, volume_);
  Note(Direction::Playback, stream != nullptr, error);
  return stream;
}

// Posting means the receiver runs from the event loop and not in the middle of SDL's event
// handling, and that events arrive in the order they were delivered here. Without a poster, before
// Attach and after Detach, the event is dropped.
void DesktopHost::Deliver(std::function<void(HostEvents&)> event) {
  if (poster_) poster_->Post([this, event = std::move(event)] { event(*events_); });
}

void DesktopHost::OnSdlEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: Deliver([](HostEvents& e) { e.OnQuitRequested(); }); break;
    case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
    case SDL_KEYDOWN: OnKeyDown(event.key); break;
    case SDL_KEYUP: OnKeyUp(event.key); break;
    case SDL_TEXTINPUT: OnTextInput(event.text); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButton(event.button); break;
    case SDL_MOUSEMOTION: OnMouseMotion(event.motion); break;
    case SDL_AUDIODEVICEREMOVED: {
      const Direction direction = event.adevice.iscapture ? Direction::Capture : Direction::Playback;
      if (removals_.Removed(event.adevice.which)) {
        Missing(direction, direction == Direction::Capture ? "the microphone was disconnected"
                                                            : "the speaker was disconnected");
      }
      break;
    }
    // Streams waiting for a microphone are not retried here; the timer of LookForReturn does that,
    // within about a second.
    case SDL_AUDIODEVICEADDED:
      if (event.adevice.iscapture) {
        Deliver([](HostEvents& e) { e.OnCaptureDeviceAdded(); });
      } else {
        Deliver([](HostEvents& e) { e.OnPlaybackDeviceAdded(); });
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    // A reset can cost the renderer its textures, so the pixels are handed over again; an exposed
    // window needs only Redraw.
    case SDL_RENDER_DEVICE_RESET: window_->Show(shown_->Pixels()); break;
    default: break;
  }
}

void DesktopHost::OnWindowEvent(const SDL_WindowEvent& event) {
  if (event.windowID != window_->Id()) return;
  Visibility::Change change = Visibility::Change::None;
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: window_->Redraw(); break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: change = visibility_.Hidden(); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: change = visibility_.Shown(); break;
    // The release of the button may go to another window from here on, which would leave the touch
    // held down.
    case SDL_WINDOWEVENT_FOCUS_LOST: LiftFinger(); break;
    default: break;
  }
  if (change == Visibility::Change::ToBackground) {
    // Lifted first, so the application gets the end of the touch before it is told of the
    // background.
    LiftFinger();
    Deliver([](HostEvents& e) { e.OnBackground(); });
  } else if (change == Visibility::Change::ToForeground) {
    Deliver([](HostEvents& e) { e.OnForeground(); });
  }
}

// Tries a window command first, then a phone key by the key's symbol. A key that is neither leaves
// its scancode in typingKey_ for the text event that may follow it.
void DesktopHost::OnKeyDown(const SDL_KeyboardEvent& event) {
  // Text typed by a held key's repeats is not a new press either.
  typingKey_.reset();
  const WindowCommand command = WindowCommandFor(event.keysym.sym, event.keysym.mod);
  // A volume key held goes on stepping, as a phone's does.
  const bool steps = command == WindowCommand::VolumeUp || command == WindowCommand::VolumeDown;
  if (event.repeat && !steps) return;
  // In full screen Escape only leaves full screen and is not passed on; in a normal window it goes
  // through the mapping below like other keys.
  if (event.keysym.sym == SDLK_ESCAPE && window_->IsFullscreen()) {
    window_->ToggleFullscreen();
    return;
  }
  switch (command) {
    case WindowCommand::Quit: Deliver([](HostEvents& e) { e.OnQuitRequested(); }); return;
    case WindowCommand::ToggleFullscreen: window_->ToggleFullscreen(); return;
    case WindowCommand::ToggleScreen: ToggleScreen(); return;
    case WindowCommand::Screenshot: TakeScreenshot(); return;
    case WindowCommand::Record: ToggleRecording(); return;
    case WindowCommand::ScaleUp: window_->ChangeScale(+1); return;
    case WindowCommand::ScaleDown: window_->ChangeScale(-1); return;
    case WindowCommand::VolumeUp: volume_->Up(); ShowNotice(volume_->Describe()); return;
    case WindowCommand::VolumeDown: volume_->Down(); ShowNotice(volume_->Describe()); return;
    case WindowCommand::Mute: volume_->ToggleMute(); ShowNotice(volume_->Describe()); return;
    case WindowCommand::None: break;
  }
  const auto key = PhoneKeyFor(event.keysym.sym);
  if (!key) {
    typingKey_ = event.keysym.scancode;  // its text may be a phone key
    return;
  }
  // If two keyboard keys stand for one phone key, the second press is ignored while the first is
  // held. The first release then sends the Up, and the other finds nothing left to erase.
  if (!keysDown_.insert(*key).second) return;
  Deliver([code = *key](HostEvents& e) { e.OnKey(KeyPhase::Down, code); });
}

// A text event does not say which key made it, so typingKey_ from the key press just before
// supplies the scancode. It is used once; text without such a press is ignored.
void DesktopHost::OnTextInput(const SDL_TextInputEvent& event) {
  if (!typingKey_) return;
  const SDL_Scancode scancode = *typingKey_;
  typingKey_.reset();
  const auto key = PhoneKeyForText(event.text);
  if (!key || !keysDown_.insert(*key).second) return;
  typedKeys_[scancode] = *key;
  Deliver([code = *key](HostEvents& e) { e.OnKey(KeyPhase::Down, code); });
}

void DesktopHost::OnKeyUp(const SDL_KeyboardEvent& event) {
  // A key recognised by its text had no phone key for its symbol, and a release carries no text.
  // The scancode noted at the press is what leads back to the code that went down.
  if (auto typed = typedKeys_.find(event.keysym.scancode); typed != typedKeys_.end()) {
    const int code = typed->second;
    typedKeys_.erase(typed);
    keysDown_.erase(code);
    Deliver([code](HostEvents& e) { e.OnKey(KeyPhase::Up, code); });
    return;
  }
  const auto key = PhoneKeyFor(event.keysym.sym);
  // Only keys whose press the application saw are released to it.
  if (!key || keysDown_.erase(*key) == 0) return;
  Deliver([code = *key](HostEvents& e) { e.OnKey(KeyPhase::Up, code); });
}

void DesktopHost::OnMouseButton(const SDL_MouseButtonEvent& event) {
  if (event.button != SDL_BUTTON_LEFT || event.windowID != window_->Id()) return;
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    // A press while a touch is already held starts no second one, so each Down is followed by its
    // Up before the next Down.
    if (finger_) return;
    const auto at = window_->ToScreen(event.x, event.y);
    if (!at) return;  // on the bars around the picture
    finger_ = at;
    Deliver([p = *at](HostEvents& e) { e.OnTouch(TouchPhase::Down, p.x, p.y); });
  } else if (finger_) {
    // Clamped, unlike the press: a drag may end on the bars or beyond the picture and must still
    // end the touch, at the nearest point.
    finger_ = window_->ToScreenClamped(event.x, event.y);
    LiftFinger();
  }
}

void DesktopHost::OnMouseMotion(const SDL_MouseMotionEvent& event) {
  if (!finger_ || event.windowID != window_->Id()) return;
  const Point at = window_->ToScreenClamped(event.x, event.y);
  // When the picture is shown enlarged, several mouse positions fall on one screen pixel; only a
  // change of pixel is a Move.
  if (at == *finger_) return;
  finger_ = at;
  Deliver([p = at](HostEvents& e) { e.OnTouch(TouchPhase::Move, p.x, p.y); });
}

// Ends the touch at its last known point. Callers need not check for one: without a finger down
// nothing is sent, and clearing finger_ keeps a later button release from sending a second Up.
void DesktopHost::LiftFinger() {
  if (!finger_) return;
  const Point at = *finger_;
  finger_.reset();
  Deliver([at](HostEvents& e) { e.OnTouch(TouchPhase::Up, at.x, at.y); });
}

void DesktopHost::ToggleScreen() {
  screenOn_ = !screenOn_;
  if (screenOn_) {
    Deliver([](HostEvents& e) { e.OnScreenOn(); });
  } else {
    LiftFinger();
    Deliver([](HostEvents& e) { e.OnScreenOff(); });
  }
}

// Where a file went is said on standard error and in the title; a failure
// is a warning record, which reaches standard error by itself.
void DesktopHost::TakeScreenshot() {
  std::string error;
  if (const auto path = SaveScreenshot(shown_->Pixels(), ScreenshotFolder(), error)) {
    AppLog("Screenshot saved to %s", path->c_str());
    std::fprintf(stderr, "mimlow: screenshot saved to %s\n", path->c_str());
    ShowNotice("screenshot saved to " + path->string());
  } else {
    AppLogException("Screenshot not saved: %s", error.c_str());
    ShowNotice("screenshot not saved");
  }
}

void DesktopHost::ToggleRecording() {
  if (recording_) {
    StopRecording();
    return;
  }
  const auto path = StampedPath(UserFolder("VIDEOS", "Videos") / "Mimlow", LocalTimeNow(), ".mp4");
  // Built aside and moved into recording_ only once Start has succeeded, so Present, the speaker
  // tap and the timer do not meet a recording that never began.
  auto recording = std::make_unique<Recording>();
  std::string error;
  // The picture now shown goes in at the start, because a screen that does not change brings no
  // call of Present to supply one.
  if (!recording->Start(path, shown_->Pixels(), clock_.Now(), error)) {
    AppLogException("Recording not started: %s", error.c_str());
    ShowNotice("recording not started");
    return;
  }
  recording_ = std::move(recording);
  speakerTap_->on = true;
  KeepRecordingUp();
  AppLog("Recording to %s", path.c_str());
  std::fprintf(stderr, "mimlow: recording to %s (F9 stops)\n", path.c_str());
  title_.recording = true;
  UpdateTitle();
}

// A file that grows by the second, and a failure to write it that shows
// within a moment, even while nothing changes on the screen.
void DesktopHost::KeepRecordingUp() {
  if (!loop_) return;
  keepUpTimer_ = loop_->PostAfter(Recording::kKeepUpEvery, [this] {
    keepUpTimer_.reset();
    // The recording may have been stopped in the meantime; then the chain of timers ends here, as
    // each one is set only by the one before.
    if (!recording_) return;
    if (recording_->KeepUp(clock_.Now())) {
      KeepRecordingUp();
    } else {
      StopRecording();
    }
  });
}

void DesktopHost::StopRecording() {
  if (!recording_) return;
  speakerTap_->on = false;
  if (keepUpTimer_ && loop_) loop_->Cancel(*keepUpTimer_);
  keepUpTimer_.reset();
  // Emptying recording_ before Stop makes a nested StopRecording return at once and keeps further
  // frames and sound away from a file being completed.
  auto recording = std::move(recording_);
  // The title is not updated here: each of the three outcomes below ends in ShowNotice, which does
  // it.
  title_.recording = false;
  // Copied, because the recording is destroyed before the messages that name the file.
  const std::filesystem::path path = recording->Path();
  std::string error;
  const bool saved = recording->Stop(clock_.Now(), error);
  // A file that failed keeps what was written before; one that had nothing
  // yet is gone with the recording.
  recording.reset();
  std::error_code ec;
  if (saved) {
    AppLog("Recording saved to %s", path.c_str());
    std::fprintf(stderr, "mimlow: recording saved to %s\n", path.c_str());
    ShowNotice("recording saved to " + path.string());
  } else if (std::filesystem::exists(path, ec)) {
    AppLogException("Recording stopped: %s; the file keeps what was recorded until then", error.c_str());
    ShowNotice("recording stopped: cannot write the file");
  } else {
    AppLogException("Recording not saved: %s", error.c_str());
    ShowNotice("recording not saved");
  }
}

void DesktopHost::ShowNotice(std::string text) {
  title_.notice = std::move(text);
  UpdateTitle();
  if (!loop_) return;
  // A newer notice gets its full two seconds: with one at 0 s and another at 1.5 s, the first
  // timer would clear the second notice at 2 s, after half a second; cancelled, the second stays
  // until 3.5 s. Without a loop the notice simply remains.
  if (noticeTimer_) loop_->Cancel(*noticeTimer_);
  noticeTimer_ = loop_->PostAfter(std::chrono::seconds(2), [this] {
    noticeTimer_.reset();
    title_.notice.clear();
    UpdateTitle();
  });
}

void DesktopHost::UpdateTitle() { window_->SetTitle(ComposeTitle(title_)); }

}  // namespace mimlow::desktop
