/*
 * Puts an application on a virtual clock by turning the script, the actions given to At, the
 * return of lost devices and the run's duration into timers on the event loop, which feed the
 * application's event sink, the microphone and the snapshots. Presented pictures go to the screen
 * recorder and stay in shown_ for snapshots; played sound goes to the speaker recording, through a
 * tap to the screen file, and to the echo. A failing output ends the run through EndEarly, and
 * CloseOutputs reports the reason. Actions must be given to At before Attach, which schedules
 * them.
 */
#include "HeadlessHost.h"

#include "HeadlessStreams.h"
#include "runtime/PacedOutput.h"

namespace mimlow::headless {

using osp::runtime::HostEvents;
using osp::runtime::KeyPhase;
using osp::runtime::TouchPhase;

namespace {
// Virtual time between the Down and the Up of a scripted touch.
constexpr std::chrono::milliseconds kTouchHold{100};
}

// shown_ starts with a filled picture because ShownImage dereferences it and a snapshot may be due
// before the first Present.
HeadlessHost::HeadlessHost(HeadlessConfig config)
    : config_(std::move(config)), clock_(config_.tickOrigin), waiter_(clock_),
      shown_(std::make_shared<osp::runtime::ReadyPicture>(
          osp::av::Image::Filled(osp::runtime::kScreenWidth, osp::runtime::kScreenHeight, 0, 0, 0))) {
  if (config_.keepSpeakerSamples) speaker_.KeepSamples();
  if (config_.echo) echo_.emplace(*config_.echo);
  speaker_.OnFailure([this] { EndEarly(); });
}

HeadlessHost::~HeadlessHost() { Detach(); }

bool HeadlessHost::OpenOutputs(std::string& error) {
  std::string why;
  if (config_.speakerFile && !speaker_.Open(*config_.speakerFile, why)) {
    error = "cannot write " + config_.speakerFile->string() + ": " + why;
    return false;
  }
  // With a speaker file the screen recording carries the same sound.
  const bool withSound = config_.speakerFile.has_value();
  if (config_.screenFile && !recorder_.Open(*config_.screenFile, withSound, why)) {
    error = "cannot write " + config_.screenFile->string() + ": " + why;
    return false;
  }
  // The tap is set only once the recorder is open with a sound track, so no samples reach it
  // before.
  if (config_.screenFile && withSound) speaker_.SetTap([this](auto samples) { recorder_.WriteSound(samples); });
  return true;
}

// Finishes every output even when an earlier one failed, and reports one reason: the speaker's
// first, then the screen's, then the first snapshot's. A second call returns true and leaves
// `error` alone.
bool HeadlessHost::CloseOutputs(std::string& error) {
  if (outputsClosed_) return true;
  outputsClosed_ = true;
  std::string snapshotError;
  if (!snapshots_.Finish(snapshotError) && snapshotError_.empty()) snapshotError_ = snapshotError;
  bool ok = speaker_.Close(clock_.Now(), error);
  std::string screenError;
  if (!recorder_.Close(screenError)) {
    if (ok) error = screenError;
    ok = false;
  }
  if (ok && !snapshotError_.empty()) {
    error = snapshotError_;
    ok = false;
  }
  return ok;
}

// Only the first request counts. Before Attach there is no poster, so the flag alone remembers the
// request and Attach posts the quit; after that the call goes through the poster, so the
// application is told on its loop and not on the caller's thread.
void HeadlessHost::EndEarly() {
  std::lock_guard lock(endMutex_);
  if (endRequested_) return;
  endRequested_ = true;
  if (poster_) poster_->Post([this] { events_->OnQuitRequested(); });
}

void HeadlessHost::CheckRecorders() {
  if (recorder_.Failed()) EndEarly();
}

// Attach's timers hold references to the elements of actions_, so the vector must not grow once
// they are set.
void HeadlessHost::At(osp::runtime::Time at, Action action) { actions_.emplace_back(at, std::move(action)); }

void HeadlessHost::Attach(osp::runtime::EventLoop& loop, HostEvents& events) {
  {
    std::lock_guard lock(endMutex_);
    loop_ = &loop;
    events_ = &events;
    poster_.emplace(loop);
    if (endRequested_) poster_->Post([this] { events_->OnQuitRequested(); });
  }
  for (const ScriptEvent& event : config_.script.events) {
    // The timer keeps the address of the script event, so the script's events must stay unchanged
    // while attached.
    scheduled_.push_back(loop.PostAt(event.at, [this, &event] { Play(event); }));
  }
  for (auto& entry : actions_) {
    Action& action = entry.second;  // clang 14 cannot capture structured bindings
    scheduled_.push_back(loop.PostAt(entry.first, [this, &action] { action(*events_); }));
  }
  if (config_.microphoneOutage.backAt) {
    // Only the device's return is scheduled here; its loss reaches an open stream through the time
    // that OpenCapture or OpenPlayback hands it.
    scheduled_.push_back(loop.PostAt(*config_.microphoneOutage.backAt, [this] { events_->OnCaptureDeviceAdded(); }));
  }
  if (config_.speakerOutage.backAt) {
    scheduled_.push_back(loop.PostAt(*config_.speakerOutage.backAt, [this] { events_->OnPlaybackDeviceAdded(); }));
  }
  scheduled_.push_back(loop.PostAt(config_.duration, [this] { events_->OnQuitRequested(); }));
}

// Cancels the timers first, since their callbacks use `this` and events_. With loop_ null a
// repeated call has nothing to cancel, so the destructor can follow an explicit Detach.
void HeadlessHost::Detach() {
  if (loop_) {
    for (auto id : scheduled_) loop_->Cancel(id);
  }
  scheduled_.clear();
  std::lock_guard lock(endMutex_);
  poster_.reset();
  loop_ = nullptr;
  events_ = nullptr;
}

void HeadlessHost::Play(const ScriptEvent& event) {
  switch (event.command) {
    case Command::Touch:
      events_->OnTouch(TouchPhase::Down, event.x, event.y);
      // A touch at 2 s is released at 2.1 s. The id joins scheduled_ so that Detach also cancels a
      // release still due.
      scheduled_.push_back(loop_->PostAfter(kTouchHold, [this, x = event.x, y = event.y] {
        events_->OnTouch(TouchPhase::Up, x, y);
      }));
      break;
    case Command::Key:
      events_->OnKey(KeyPhase::Down, event.key);
      loop_->Post([this, key = event.key] {
        // This post has no id in scheduled_, so Detach cannot cancel it; the null check covers a
        // Key Up that runs after Detach.
        if (events_) events_->OnKey(KeyPhase::Up, key);
      });
      break;
    case Command::Background: events_->OnBackground(); break;
    case Command::Foreground: events_->OnForeground(); break;
    case Command::ScreenOff: events_->OnScreenOff(); break;
    case Command::ScreenOn: events_->OnScreenOn(); break;
    case Command::LowMemory: events_->OnLowMemory(); break;
    case Command::Say:
      // No capture stream reads further back than its last tick: what ended
      // before that is gone for good, and a long run keeps only what plays.
      config_.microphone.Forget(clock_.Now() - HeadlessCaptureStream::kTick);
      // The sound starts at the script line's own time. A file that Find does not know places
      // nothing.
      if (auto samples = config_.sounds.Find(event.file)) config_.microphone.Place(event.at, std::move(samples));
      break;
    case Command::Snapshot: SaveSnapshot(event.file); break;
    case Command::Quit: events_->OnQuitRequested(); break;
  }
}

// Keeps the first failure for CloseOutputs, as later ones often follow from it, and ends the run.
void HeadlessHost::SaveSnapshot(const std::filesystem::path& file) {
  std::string error;
  if (!snapshots_.Take(shown_, file, error)) {
    if (snapshotError_.empty()) snapshotError_ = error;
    EndEarly();
  }
}

// shown_ takes its share before the pointer is moved into the recorder. The recorder has no
// failure callback, so it is asked after each picture; a failed sound write is thus noticed at the
// next Present.
void HeadlessHost::Present(std::shared_ptr<const osp::runtime::ScreenPicture> picture) {
  shown_ = picture;
  recorder_.Present(std::move(picture), clock_.Now());
  CheckRecorders();
}

std::unique_ptr<osp::runtime::CaptureStream> HeadlessHost::OpenCapture(osp::runtime::CaptureConsumer& consumer,
                                                                       std::string& error) {
  // Streams run on the attached loop, so none can open before Attach or after Detach.
  if (!loop_) {
    error = "the application is not running";
    return nullptr;
  }
  if (config_.noMicrophone) {
    error = "this machine has no capture device";
    return nullptr;
  }
  if (config_.microphoneOutage.Gone(clock_.Now())) {
    error = "the capture device was disconnected";
    return nullptr;
  }
  return std::make_unique<HeadlessCaptureStream>(*loop_, config_.microphone, EchoOrNull(), consumer,
                                                 config_.microphoneOutage.LossAfter(clock_.Now()));
}

std::unique_ptr<osp::runtime::PlaybackStream> HeadlessHost::OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                                         std::string& error) {
  if (!loop_) {
    error = "the application is not running";
    return nullptr;
  }
  if (config_.noSpeaker) {
    error = "this machine has no playback device";
    return nullptr;
  }
  if (config_.speakerOutage.Gone(clock_.Now())) {
    error = "the playback device was disconnected";
    return nullptr;
  }
  // The speaker is an ideal device: what it plays is recorded, and heard
  // by the microphone when they share a room.
  auto heard = [this, echo = EchoOrNull()](std::int64_t first, std::span<const std::int16_t> played) {
    speaker_.Play(first, played);
    // The echo pointer and `this` are held by the stream's callback, so the stream must not play
    // after the host is gone.
    if (echo) echo->Played(first, played);
  };
  return std::make_unique<osp::runtime::PacedOutput>(*loop_, consumer, std::move(heard),
                                                     config_.speakerOutage.LossAfter(clock_.Now()));
}

}  // namespace mimlow::headless
