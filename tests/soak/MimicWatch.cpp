/*
 * Reduces the trace to a few flags and counters, then holds them against the live devices and
 * controls. WriteLine only records and Check only judges, so a trace line has to arrive before the
 * Check that relies on it. Flags cover what the devices cannot tell by their present state, such
 * as whether the talking clip was asked for or a replay has just ended. The first failure is
 * stored with the trace lines that led to it, and from then on Check returns at once.
 */
#include "MimicWatch.h"

#include <chrono>
#include <sstream>

#include "AppRun.h"
#include "media/CaptureDevice.h"
#include "media/ClipPlayback.h"
#include "media/PlaybackDevice.h"
#include "ui/Compositor.h"
#include "ui/ControlInternals.h"
#include "ui/VideoSurface.h"

namespace mimlow::soak {

namespace {

// Bounds recent_: when a 61st line arrives the oldest is dropped, so memory for the trace stays
// small however long the run.
constexpr std::size_t kRecentLines = 60;


// The state number is the index, so the names have to stay in the order of the states; a number
// outside 0 to 3 gives "?" and never reads past the array.
const char* CaptureName(int s) {
  static const char* names[] = {"unprepared", "prepared", "recording", "stopped"};
  return s >= 0 && s <= 3 ? names[s] : "?";
}

const char* PlaybackName(int s) {
  static const char* names[] = {"unprepared", "prepared", "playing", "stopped"};
  return s >= 0 && s <= 3 ? names[s] : "?";
}

}  // namespace

// Calls are matched together with their result, so a call that did not return 0 leaves the flags
// as they were.
void MimicWatch::WriteLine(std::string_view line) {
  ++counts_.traceLines;
  recent_.emplace_back(line);
  if (recent_.size() > kRecentLines) recent_.pop_front();

  // "<t> call Class::Method(args) = result" or "<t> event Interface::Callback(args)"
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return;
  // Drops the time, so that "3.2 call Player::Play() = 0" is compared as "call Player::Play() =
  // 0".
  const std::string_view what = line.substr(space + 1);
  if (what.starts_with("call AudioIn::Start() = 0")) {
    // The first successful start also lets Check begin judging. Each later one ends the pending
    // talk, which is why talkAsked_ stays set right through a replay.
    started_ = true;
    talkAsked_ = false;
  } else if (what.starts_with("call Player::OpenFile(\"/Res/240x400/Video/talking.avi.3GP\"") && what.ends_with(" = 0")) {
    talkAsked_ = true;
    ++counts_.utterances;
  } else if (what.starts_with("call Player::Play() = 0")) {
    clipStarted_ = true;
    coveredSinceStart_ = false;
    ++counts_.clips;
    if (auto* form = test::AppRun::CurrentForm(); form && form->GetControlCount() > 0) {
      const auto& panel = static_cast<const Osp::Ui::Controls::OverlayPanel&>(*form->GetControl(0));
      // The surface's count at this moment is the baseline: if it is still the same when the clip
      // has ended, Check knows the clip showed no frame.
      framesAtStart_ = panel.GetInternals().surface->FramesShown();
    }
  } else if (what.starts_with("call Label::SetShowState(true) = 0")) {
    coveredSinceStart_ = true;
  } else if (what.starts_with("call Timer::Start(") && what.ends_with(" = 0")) {
    timerArmed_ = true;
  } else if (what.starts_with("call Timer::Cancel() = 0") || what.starts_with("event ITimerEventListener::OnTimerExpired")) {
    timerArmed_ = false;
  } else if (what.starts_with("call AudioOut::Prepare(") && what.ends_with(" = 0")) {
    replaying_ = true;
  } else if (what.starts_with("call AudioOut::Unprepare() = 0")) {
    if (replaying_) ++counts_.replays;
    replaying_ = false;
    // Left for the next Check to consume, since this line may come before capture has been started
    // again.
    replayJustEnded_ = true;
  } else if (what.starts_with("event Application::OnBackground") ||
             what.starts_with("event IScreenEventListener::OnScreenOff")) {
    inBackground_ = true;
  } else if (what.starts_with("event Application::OnForeground") ||
             what.starts_with("event IScreenEventListener::OnScreenOn")) {
    inBackground_ = false;
  }
}

void MimicWatch::Check() {
  // Before capture has first started there is no mimic cycle to judge, and after a failure a new
  // one would overwrite the report.
  if (failure_ || !started_) return;
  Osp::Ui::Controls::Form* form = test::AppRun::CurrentForm();
  // Controls 0 and 1 are read further down without another bounds check, so a form that does not
  // have its controls yet is passed over.
  if (!form || form->GetControlCount() < 3) return;
  const osp::runtime::LiveDevices& devices = osp::runtime::Session::Current()->Devices();
  const auto& captures = devices.captures;
  const auto& playbacks = devices.playbacks;
  const auto& players = devices.players;
  // The front() calls below rely on there being exactly one of each.
  if (captures.size() != 1 || playbacks.size() != 1 || players.size() != 1) {
    Fail("expected one capture device, one playback device and one player, found " +
         std::to_string(captures.size()) + ", " + std::to_string(playbacks.size()) + ", " +
         std::to_string(players.size()));
    return;
  }
  // Counts only checks that get as far as judging, not those that returned above.
  ++counts_.checks;
  const int capture = captures.front()->State();
  const int playback = playbacks.front()->State();
  const int outstanding = playbacks.front()->Outstanding();
  const int player = players.front()->State();
  const bool recording = capture == Osp::Media::AUDIOIN_STATE_RECORDING;
  const bool playbackBusy =
      playback == Osp::Media::AUDIOOUT_STATE_PREPARED || playback == Osp::Media::AUDIOOUT_STATE_PLAYING;

  // Built from the same readings the conditions below use, so a failure message describes exactly
  // the state that was judged.
  std::ostringstream seen;
  seen << "capture " << CaptureName(capture) << ", playback " << PlaybackName(playback) << " with " << outstanding
       << " chunk(s), player state " << player << (talkAsked_ ? ", talking clip asked for" : "")
       << (inBackground_ ? ", in the background" : "");

  // The mimic state, as the devices show it.
  const bool listeningOrCapturing = recording && !playbackBusy;
  const bool talkPending = capture == Osp::Media::AUDIOIN_STATE_STOPPED && talkAsked_ && !playbackBusy;
  const bool replaying = playbackBusy && !recording;
  const bool listeningInBackground = !recording && !playbackBusy && !talkAsked_ && inBackground_;
  // With capture recording while playback is prepared, for example, the first two conditions fail
  // on playbackBusy, the third on recording and the fourth on both, so the check fails.
  if (!listeningOrCapturing && !talkPending && !replaying && !listeningInBackground) {
    Fail("no mimic state fits what the devices show: " + seen.str());
    return;
  }
  // Only the first thing found running is named. A playback device that is merely prepared, or a
  // clip that is paused, does not count as running.
  if (inBackground_) {
    const char* running = recording                                             ? "capture records"
                          : playback == Osp::Media::AUDIOOUT_STATE_PLAYING      ? "the replay plays"
                          : player == Osp::Media::PLAYER_STATE_PLAYING          ? "a clip plays"
                          : timerArmed_                                          ? "the inactivity timer is armed"
                                                                                 : nullptr;
    if (running) {
      Fail(std::string("in the background ") + running + ": " + seen.str());
      return;
    }
  }
  if (outstanding > 1) {
    Fail("more than one replay chunk with the playback device: " + seen.str());
    return;
  }
  if (replayJustEnded_) {
    // Cleared before the test so that each ended replay is judged once, at the first Check to get
    // this far; a capture stopped later for another reason is not blamed on it.
    replayJustEnded_ = false;
    if (!inBackground_ && !recording) {
      Fail("a replay ended without capture recording again: " + seen.str());
      return;
    }
  }

  // The still picture and the clip.
  const auto& panel = static_cast<const Osp::Ui::Controls::OverlayPanel&>(*form->GetControl(0));
  const Osp::Ui::Control& still = *form->GetControl(1);
  const bool covered = osp::ui::IsCovered(panel);
  const bool clipOn = player == Osp::Media::PLAYER_STATE_PLAYING || player == Osp::Media::PLAYER_STATE_PAUSED ||
                      player == Osp::Media::PLAYER_STATE_ENDOFCLIP;
  // Both sides equal means a mismatch: still shown and panel uncovered gives true == true, still
  // hidden and panel covered gives false == false.
  if (still.GetControlInternals().shown == !covered) {
    Fail(std::string("the still picture is ") + (still.GetControlInternals().shown ? "shown" : "hidden") + " but the clip is " +
         (covered ? "covered" : "uncovered") + ": " + seen.str());
    return;
  }
  if (!covered && !clipOn) {
    Fail("the clip panel is revealed with no clip playing: " + seen.str());
    return;
  }
  // Play clears coveredSinceStart_ and showing a label sets it, so a covered panel is accepted
  // during a clip only if the still was put up after that clip started.
  if (clipStarted_ && clipOn && !coveredSinceStart_ && covered) {
    Fail("a clip was started and never revealed: " + seen.str());
    return;
  }
  if (!covered && player == Osp::Media::PLAYER_STATE_ENDOFCLIP && panel.GetInternals().surface->FramesShown() == framesAtStart_) {
    Fail("a revealed clip ended without showing a frame: " + seen.str());
    return;
  }
}

// Callers return right after this, and Check stops once failure_ is set. The trace is copied into
// the report now because recent_ keeps rolling as the run goes on.
void MimicWatch::Fail(const std::string& what) {
  std::ostringstream out;
  out.precision(3);
  if (auto* session = osp::runtime::Session::Current()) {
    out << "at " << std::fixed << std::chrono::duration<double>(session->Now()).count() << " s: ";
  }
  out << what << "\n  last trace lines:\n";
  for (const std::string& line : recent_) out << "    " << line << "\n";
  failure_ = out.str();
}

std::string MimicWatch::RecentTrace() const {
  std::string out;
  for (const std::string& line : recent_) out += line + "\n";
  return out;
}

}  // namespace mimlow::soak
