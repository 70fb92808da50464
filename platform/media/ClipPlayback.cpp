#include "media/ClipPlayback.h"

#include "osp/Log.h"
#include "runtime/Call.h"

namespace osp::media {

using Osp::Media::PLAYER_ERROR_INVALID_DATA;
using Osp::Media::PLAYER_STATE_CLOSED;
using Osp::Media::PLAYER_STATE_ENDOFCLIP;
using Osp::Media::PLAYER_STATE_ERROR;
using Osp::Media::PLAYER_STATE_INITIALIZED;
using Osp::Media::PLAYER_STATE_OPENED;
using Osp::Media::PLAYER_STATE_OPENING;
using Osp::Media::PLAYER_STATE_PAUSED;
using Osp::Media::PLAYER_STATE_PLAYING;
using Osp::Media::PLAYER_STATE_STOPPED;
using runtime::TraceArgs;

namespace {

// Sound nobody took this long after its time is dropped, so that it never
// piles up while there is no output.
constexpr std::chrono::milliseconds kStaleSound{100};

// The error_code form of exists does not throw and gives false on error, so a path that cannot be
// examined counts as not found.
result OpenFailure(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? E_INVALID_DATA : E_FILE_NOT_FOUND;
}

}  // namespace

ClipPlayback::ClipPlayback(runtime::Session& session, Osp::Media::IPlayerEventListener& listener,
                           std::shared_ptr<ui::VideoSurface> surface)
    : session_(session),
      sessionSerial_(session.Serial()),
      listener_(listener),
      surface_(std::move(surface)),
      sound_({[this](std::uint64_t place) { return session_.GetSpeaker().HeardAt(place); },
              [this] { return session_.GetSpeaker().Written(); }},
             [this](runtime::Time due, runtime::Time heard) { SoundPlaced(due, heard); },
             [this](runtime::Time due, runtime::Duration ago) { SoundHeard(due, ago); }),
      later_(session_.Loop()) {
  runEnd_ = session_.AtRunEnd([this] { Shutdown(); });
  session_.Devices().players.push_back(this);
}

ClipPlayback::~ClipPlayback() {
  // The session may have ended before the player is destroyed; session_ is touched, by Halt too,
  // only while the serial still matches.
  if (SessionAlive()) {
    session_.CancelRunEnd(runEnd_);
    std::erase(session_.Devices().players, this);
    Halt();
  }
}

// The feed is ours and never calls its handlers once it is gone, so they
// need no guard of their own; each open has a feed of its own.
std::unique_ptr<ClipFeed> ClipPlayback::MakeFeed(const std::filesystem::path& path) {
  auto opened = [this, path](bool ok, const std::string& error, const ClipInfo& info) {
    Opened(path, ok, error, info);
  };
  runtime::Host& host = session_.GetHost();
  return StartClipFeed(session_.Loop(), path, host.GetClock().IsRealTime(), host.ClipOpenTime(), opened,
                       [this] { Pump(); });
}

// A synchronous failure leaves the state as it was, so Open may be tried again at once. An
// asynchronous one ends in the error state, which needs Close first.
result ClipPlayback::Open(const std::filesystem::path& path, bool async) {
  if (state_ != PLAYER_STATE_INITIALIZED && state_ != PLAYER_STATE_CLOSED) return E_INVALID_STATE;
  ++generation_;
  info_ = {};
  if (async) {
    // The feed reports from a loop task of its own, so Opened cannot run before the state below is
    // set.
    feed_ = MakeFeed(path);
    state_ = PLAYER_STATE_OPENING;
    return E_SUCCESS;
  }
  av::ClipDecoder decoder;
  std::string error;
  if (!decoder.Open(path, error)) {
    AppLogException("[Error] clip not opened: %s", error.c_str());
    return OpenFailure(path);
  }
  info_ = ClipInfo{decoder.Width(), decoder.Height(), decoder.FrameDuration(), decoder.HasAudio()};
  feed_ = StartClipFeed(session_.Loop(), std::move(decoder), session_.GetHost().GetClock().IsRealTime(),
                        [this] { Pump(); });
  state_ = PLAYER_STATE_OPENED;
  return E_SUCCESS;
}

void ClipPlayback::Opened(const std::filesystem::path& path, bool ok, const std::string& error,
                          const ClipInfo& info) {
  if (state_ != PLAYER_STATE_OPENING) return;
  result r = E_SUCCESS;
  if (!ok) {
    AppLogException("[Error] clip not opened: %s", error.c_str());
    r = OpenFailure(path);
  } else if (auto fault = runtime::InjectedFault("Player::Opened")) {
    r = *fault;
  }
  if (r == E_SUCCESS) {
    info_ = info;
    state_ = PLAYER_STATE_OPENED;
  } else {
    state_ = PLAYER_STATE_ERROR;
  }
  Notify("IPlayerEventListener::OnPlayerOpened", TraceArgs(r), [r](auto& l) { l.OnPlayerOpened(r); });
}

result ClipPlayback::Close() {
  if (state_ == PLAYER_STATE_INITIALIZED || state_ == PLAYER_STATE_CLOSED) return E_SUCCESS;
  ++generation_;  // a pending open never reports
  Halt();
  feed_.reset();
  surface_->ClearFrame();
  state_ = PLAYER_STATE_CLOSED;
  return E_SUCCESS;
}

// From the opened state the feed still stands at its first picture; after a stop or the end it
// must be taken back there first.
result ClipPlayback::Play() {
  switch (state_) {
    case PLAYER_STATE_OPENED: break;
    case PLAYER_STATE_STOPPED:
    case PLAYER_STATE_ENDOFCLIP: feed_->Restart(); break;
    case PLAYER_STATE_PAUSED: {
      // The pause is cut out of the timeline. Paused at 14 s and resumed at 20 s, the delay is 6
      // s: a start_ of 10 s becomes 16 s, and a picture due at 14.1 s is due at 20.1 s.
      const runtime::Duration delay = session_.Now() - pausedAt_;
      start_ += delay;
      for (Picture& p : pictures_) p.due += delay;
      if (endAt_) *endAt_ += delay;
      sound_.Delay(delay);
      state_ = PLAYER_STATE_PLAYING;
      // Must come before the next line, as it clears shownSinceStart_.
      AwaitSound();
      shownSinceStart_ = true;  // the paused picture is on screen
      SoundOn();
      Pump();
      return E_SUCCESS;
    }
    default: return E_INVALID_STATE;
  }
  Begin();
  return E_SUCCESS;
}

void ClipPlayback::Begin() {
  start_ = session_.Now();
  roundStart_ = {};
  pictures_.clear();
  endAt_.reset();
  sound_.Clear();
  sound_.SetComplete(!info_.hasAudio);
  feed_->SetLooping(looping_);
  state_ = PLAYER_STATE_PLAYING;
  AwaitSound();
  surface_->SetAwaitingFirstFrame(soundAwaited_);
  SoundOn();
  Pump();
}

// The surface is not cleared, so the last picture stays up; Close clears it.
result ClipPlayback::Stop() {
  if (state_ != PLAYER_STATE_PLAYING && state_ != PLAYER_STATE_PAUSED) return E_INVALID_STATE;
  Halt();
  state_ = PLAYER_STATE_STOPPED;
  return E_SUCCESS;
}

// Unlike Stop, this keeps the queued pictures and sound, and Play carries on with them.
result ClipPlayback::Pause() {
  if (state_ != PLAYER_STATE_PLAYING) return E_INVALID_STATE;
  if (timer_) session_.Loop().Cancel(*timer_);
  timer_.reset();
  SoundOff();
  pausedAt_ = session_.Now();
  state_ = PLAYER_STATE_PAUSED;
  return E_SUCCESS;
}

void ClipPlayback::SetLooping(bool looping) {
  looping_ = looping;
  if (feed_) feed_->SetLooping(looping);
  // The last round was read as the last; it is not any more.
  if (looping && endAt_ && (state_ == PLAYER_STATE_PLAYING || state_ == PLAYER_STATE_PAUSED)) {
    // The next round starts where the last was to end: with start_ at 5 s and endAt_ at 25 s, it
    // starts 20 s in. Clearing endAt_ lets TakeItems read on, and the sound expects samples again.
    roundStart_ = *endAt_ - start_;
    endAt_.reset();
    sound_.SetComplete(!info_.hasAudio);
    if (state_ == PLAYER_STATE_PLAYING) Pump();
  }
}

bool ClipPlayback::SoundWanted() const {
  // Counted from what the speaker has taken, not from the clock: it takes
  // the sound its lead and the output's latency ahead of the clock.
  return info_.hasAudio && !endAt_ && sound_.Available() < static_cast<std::size_t>(SamplesIn(kSoundAhead));
}

// Takes what the feed has until a picture is waiting and enough sound is
// queued; false when the feed had nothing more for now.
bool ClipPlayback::TakeItems() {
  bool newSound = false;
  bool more = true;
  while (!endAt_ && pictures_.size() < kPicturesAhead && (pictures_.empty() || SoundWanted())) {
    std::optional<FeedItem> item = feed_->Take();
    if (!item) {
      more = false;
      break;
    }
    const runtime::Time due = start_ + roundStart_ + item->pts;
    switch (item->kind) {
      case FeedItem::Kind::Picture: pictures_.push_back({due, std::move(item->picture)}); break;
      case FeedItem::Kind::Sound:
        sound_.Append(due, item->samples);
        newSound = true;
        break;
      case FeedItem::Kind::RoundEnd:
        if (looping_) {
          roundStart_ += item->pts;
        } else {
          endAt_ = due;
          sound_.SetComplete(true);
          newSound = true;
        }
        break;
      case FeedItem::Kind::Failed: Fail(item->error); return false;
    }
  }
  if (newSound && soundOn_) session_.GetSpeaker().Refill();
  return more;
}

void ClipPlayback::Pump() {
  if (timer_) session_.Loop().Cancel(*timer_);
  timer_.reset();
  const runtime::Time now = session_.Now();
  std::shared_ptr<const av::Picture> latest;
  for (;;) {
    if (state_ != PLAYER_STATE_PLAYING) return;
    const bool more = TakeItems();
    if (state_ != PLAYER_STATE_PLAYING) return;
    // Late pictures (a slow machine) give way to the newest one due. While
    // the sound is awaited, the first picture waits until the speaker
    // reckons the sound will be heard, and then stays until it is.
    if (!pictures_.empty() && pictures_.front().due <= now) CheckSoundBeforeFirstPicture();
    while (!pictures_.empty() && pictures_.front().due <= now && !HoldingForSound(now)) {
      latest = std::move(pictures_.front().image);
      pictures_.pop_front();
    }
    if (!pictures_.empty() || endAt_ || !more) break;
  }
  if (latest) {
    surface_->ShowFrame(std::move(latest));
    shownSinceStart_ = true;
  }
  // Only while no output takes the sound: one that does decides what is late.
  sound_.DropBefore(now - kStaleSound);
  if (HoldingForSound(now)) {
    Schedule(soundAwaitedSince_ + kSoundWait);
  } else if (!pictures_.empty()) {
    Schedule(pictures_.front().due);
  } else if (endAt_) {
    if (now >= *endAt_) {
      EndOfClip();
    } else {
      Schedule(*endAt_);
    }
  }
  // Otherwise the feed has nothing yet and calls back when it has.
}

void ClipPlayback::Schedule(runtime::Time due) {
  timer_ = later_.PostAt(due, ForThisOpen([this] {
    // Forgotten before Pump, which would otherwise cancel a timer that has already run.
    timer_.reset();
    Pump();
  }));
}

runtime::EventLoop::Task ClipPlayback::ForThisOpen(std::function<void()> task) {
  return [this, generation = generation_, task = std::move(task)] {
    if (generation == generation_) task();
  };
}

bool ClipPlayback::HoldingForSound(runtime::Time now) const {
  return soundAwaited_ && (!soundPlaced_ || shownSinceStart_) && now < soundAwaitedSince_ + kSoundWait;
}

void ClipPlayback::AwaitSound() {
  // On the virtual clock the output has no delay to wait for.
  soundAwaited_ = info_.hasAudio && session_.GetHost().GetClock().IsRealTime();
  soundAwaitedSince_ = session_.Now();
  soundPlaced_ = false;
  shownSinceStart_ = false;
}

void ClipPlayback::SoundPlaced(runtime::Time due, runtime::Time heard) {
  // A sound server holds what it is given for a while, and a new stream
  // starts with silence: the pictures, the first one too, are timed by when
  // the speaker reckons the sound will be heard.
  if (!soundAwaited_ || soundPlaced_) return;
  soundPlaced_ = true;
  if (heard > due) {
    MoveTimeline(heard - due);
  } else {
    Reschedule();
  }
}

void ClipPlayback::CheckSoundBeforeFirstPicture() {
  // The output may have taken the sound otherwise than the speaker reckoned
  // when it was given (a server that took silence first): asked again, as
  // the first picture is due, it knows better.
  if (!soundAwaited_ || !soundPlaced_ || shownSinceStart_) return;
  const std::optional<runtime::Duration> late = sound_.FirstLate();
  if (late && *late > ClipSound::kTolerance) MoveTimeline(*late);
}

void ClipPlayback::SoundHeard(runtime::Time due, runtime::Duration ago) {
  // The output started otherwise than the speaker reckoned (a sound server
  // that wakes up late, or takes more at once than it said): the pictures
  // keep to the sound.
  const bool held = soundAwaited_;
  soundAwaited_ = false;
  const runtime::Duration late = session_.Now() - ago - due;
  if (state_ != PLAYER_STATE_PLAYING) return;
  // Earlier than its time only while the pictures wait for it: once they
  // run, they are not sent back.
  if (late <= ClipSound::kTolerance && (late >= -ClipSound::kTolerance || !held)) {
    if (held) Reschedule();
    return;
  }
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(late).count();
  session_.GetTracer().Note(ms > 0 ? "clip sound heard " + std::to_string(ms) + " ms after its time; the pictures wait for it"
                                   : "clip sound heard " + std::to_string(-ms) +
                                         " ms before its time; the pictures move to it");
  MoveTimeline(late);
}

void ClipPlayback::MoveTimeline(runtime::Duration delay) {
  start_ += delay;
  for (Picture& p : pictures_) p.due += delay;
  if (endAt_) *endAt_ += delay;
  sound_.Shift(delay);
  Reschedule();
}

// Pump is not called here because it may refill the speaker, which is in the middle of its own
// call. With no timer set, there is nothing to move: a Pump under way, or the next one, sets it.
void ClipPlayback::Reschedule() {
  // Called from within the speaker: only the timer moves here.
  if (!timer_) return;
  session_.Loop().Cancel(*timer_);
  timer_.reset();
  if (!pictures_.empty()) {
    Schedule(pictures_.front().due);
  } else if (endAt_) {
    Schedule(*endAt_);
  }
}

void ClipPlayback::EndOfClip() {
  SoundOff();
  state_ = PLAYER_STATE_ENDOFCLIP;
  Notify("IPlayerEventListener::OnPlayerEndOfClip", TraceArgs(), [](auto& l) { l.OnPlayerEndOfClip(); });
}

// Runs inside TakeItems, so the report must wait for a task of its own. Afterwards Open, Play,
// Stop and Pause are refused until Close.
void ClipPlayback::Fail(const std::string& error) {
  AppLogException("[Error] clip stopped: %s", error.c_str());
  Halt();
  state_ = PLAYER_STATE_ERROR;
  const auto reason = PLAYER_ERROR_INVALID_DATA;
  Notify("IPlayerEventListener::OnPlayerErrorOccurred", TraceArgs(static_cast<int>(reason)),
         [reason](auto& l) { l.OnPlayerErrorOccurred(reason); });
}

void ClipPlayback::Halt() {
  if (timer_) session_.Loop().Cancel(*timer_);
  timer_.reset();
  // A first picture that will not come is not waited for.
  surface_->SetAwaitingFirstFrame(false);
  // Stopped short, the clip's sound stops with it.
  if (soundOn_) {
    soundOn_ = false;
    session_.GetSpeaker().Cut(sound_);
  }
  sound_.Clear();
  pictures_.clear();
  endAt_.reset();
}

// soundOn_ tells whether the speaker has sound_, so it is not added twice or removed when absent.
void ClipPlayback::SoundOn() {
  if (!info_.hasAudio || soundOn_) return;
  soundOn_ = true;
  session_.GetSpeaker().Add(sound_);
}

void ClipPlayback::SoundOff() {
  if (!soundOn_) return;
  soundOn_ = false;
  session_.GetSpeaker().Remove(sound_);
}

// Runs at the end of the session's run, in any state. The new generation_ drops reports still
// waiting, so the listener hears nothing of it.
void ClipPlayback::Shutdown() {
  ++generation_;
  Halt();
  feed_.reset();
  if (state_ != PLAYER_STATE_INITIALIZED) state_ = PLAYER_STATE_CLOSED;
}

void ClipPlayback::Notify(std::string_view callback, TraceArgs args,
                          std::function<void(Osp::Media::IPlayerEventListener&)> deliver) {
  // The name is copied because the task runs after this call has returned, when the viewed text
  // may be gone.
  later_.Post(ForThisOpen([this, callback = std::string(callback), args = std::move(args), deliver = std::move(deliver)] {
    runtime::DeliverEvent(callback, args, [&] { deliver(listener_); });
  }));
}

}  // namespace osp::media
