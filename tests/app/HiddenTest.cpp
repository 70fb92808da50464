// The form hidden and shown again in every state of the mimic cycle. Hidden
// (background or screen off), nothing is captured, nothing replayed, no clip
// plays and no timer is armed; shown again, the form listens afresh. A show
// that finds a replay under way leaves it alone, and one that finds capture
// running leaves capture running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "AppRun.h"
#include "media/CaptureDevice.h"
#include "media/ClipPlayback.h"
#include "media/PlaybackDevice.h"
#include "ui/ControlInternals.h"

using namespace mimlow::test;
using osp::runtime::HostEvents;

namespace {

// Loud seconds whose bytes count through the values from `offset` on, then
// quiet ones; never 128, so that silence is never taken for a replayed byte.
std::vector<std::uint8_t> Utterance(int loud, int quiet, int offset) {
  // The pattern makes utterances distinguishable: 37 * k shifts each loud second against the one
  // before, and callers pass a different offset (0, 45 or 91) for each utterance. With offset 0,
  // second 0 starts at value 0 and second 1 at 37.
  std::vector<std::uint8_t> s;
  for (int k = 0; k < loud; ++k) {
    for (int i = 0; i < 32000; ++i) {
      const int v = (i + 37 * k + offset) % 256;
      s.push_back(static_cast<std::uint8_t>(v == 128 ? 127 : v));
    }
  }
  for (int k = 0; k < quiet; ++k) {
    // Values run from 129 to 176, which the application takes for quiet, yet none is 128.
    for (int i = 0; i < 32000; ++i) s.push_back(static_cast<std::uint8_t>(129 + (i + k + offset) % 48));
  }
  return s;
}

// Undoes the replay's widening of a byte v to (v - 128) * 256: byte 250 is played as 31232, and
// 31232 >> 8 is 122, which plus 128 gives 250 again. A silent speaker sample becomes 128, a value
// no utterance contains.
bool Replayed(const std::vector<std::int16_t>& speaker, const std::vector<std::uint8_t>& utterance) {
  std::vector<std::uint8_t> bytes(speaker.size());
  std::transform(speaker.begin(), speaker.end(), bytes.begin(),
                 [](std::int16_t s) { return static_cast<std::uint8_t>((s >> 8) + 128); });
  // Just a whole, unbroken utterance matches. A replay that was cut short counts as not replayed,
  // which the tests rely on when the form is hidden midway.
  return std::search(bytes.begin(), bytes.end(), utterance.begin(), utterance.end()) != bytes.end();
}

enum class State { Listening, ListeningWithClip, Capturing, CapturingWithClip, TalkPending, Replaying, ReplayingWithoutClip };

const char* Name(State s) {
  switch (s) {
    case State::Listening: return "listening";
    case State::ListeningWithClip: return "listening, a touch clip shown";
    case State::Capturing: return "capturing";
    case State::CapturingWithClip: return "capturing, a touch clip shown";
    case State::TalkPending: return "talking clip opening";
    case State::Replaying: return "replaying";
    case State::ReplayingWithoutClip: return "replaying, the talking clip failed";
  }
  return "?";
}

enum class Change { Background, Foreground, ScreenOff, ScreenOn };

void Deliver(Change c, HostEvents& h) {
  switch (c) {
    case Change::Background: h.OnBackground(); break;
    case Change::Foreground: h.OnForeground(); break;
    case Change::ScreenOff: h.OnScreenOff(); break;
    case Change::ScreenOn: h.OnScreenOn(); break;
  }
}

// An empty show leaves the form hidden to the end of the run. An empty hide means the show events
// reach a form that was never hidden.
struct Sequence {
  const char* name;
  std::vector<Change> hide;  // delivered in the state
  std::vector<Change> show;  // three seconds later
};

const Sequence kSequences[] = {
    {"background", {Change::Background}, {}},
    {"screen off", {Change::ScreenOff}, {}},
    {"background, foreground", {Change::Background}, {Change::Foreground}},
    {"screen off, screen on", {Change::ScreenOff}, {Change::ScreenOn}},
    {"background and screen off, screen on and foreground",
     {Change::Background, Change::ScreenOff},
     {Change::ScreenOn, Change::Foreground}},
    {"foreground alone", {}, {Change::Foreground}},
    {"screen on alone", {}, {Change::ScreenOn}},
};

// What the platform shows of the application at a moment.
struct Seen {
  bool recording = false, replaying = false, clipPlaying = false, timerArmed = false, stillShown = false;
};

// Has to be called during a run, since it reads the current session's live devices. The newest
// device of each kind is the one in use, and a list that is still empty counts as not active.
Seen Look(const std::vector<std::string>& trace) {
  Seen seen;
  const osp::runtime::LiveDevices& devices = osp::runtime::Session::Current()->Devices();
  const auto& captures = devices.captures;
  const auto& playbacks = devices.playbacks;
  const auto& players = devices.players;
  seen.recording = !captures.empty() && captures.back()->State() == Osp::Media::AUDIOIN_STATE_RECORDING;
  seen.replaying = !playbacks.empty() && playbacks.back()->State() == Osp::Media::AUDIOOUT_STATE_PLAYING;
  seen.clipPlaying = !players.empty() && players.back()->State() == Osp::Media::PLAYER_STATE_PLAYING;
  seen.stillShown = AppRun::CurrentForm()->GetControl(1)->GetControlInternals().shown;
  // The timer's state is taken from the trace: the last matching line wins. A start counts when it
  // succeeded, and a cancel or an expiry disarms.
  for (const std::string& line : trace) {
    if (line.find("call Timer::Start(") != std::string::npos && line.ends_with(" = 0")) seen.timerArmed = true;
    if (line.find("call Timer::Cancel() = 0") != std::string::npos ||
        line.find("event ITimerEventListener::OnTimerExpired") != std::string::npos) {
      seen.timerArmed = false;
    }
  }
  return seen;
}

// Both bounds are exclusive, so what happens at the very moment of hiding or showing is left out.
std::vector<std::string> Between(const std::vector<std::string>& lines, double from, double to) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const double t = std::stod(line);
    if (t > from && t < to) out.push_back(line);
  }
  return out;
}

constexpr int kHorn[] = {60, 100};
constexpr double kShowAfter = 3;       // hidden for this long, when shown again
// The latest state is reached at 5 s and shown again at 8 s, well before this.
constexpr double kNextUtterance = 14;  // after every row has settled

// Brings `app` into the state; returns when it holds.
double Arrange(State s, AppRun& app) {
  // The times of 1.5 s and 2.5 s lie between two buffer fills, so the state is steady when the
  // change arrives.
  auto& microphone = app.Host().GetMicrophone();
  switch (s) {
    case State::Listening: return 1.5;
    case State::ListeningWithClip: app.Touch(1.0, kHorn[0], kHorn[1]); return 1.5;
    // Touches first, then shares the sound and the time of plain capturing. At 2.5 s two of the
    // four loud buffers have arrived and the utterance is still open.
    case State::CapturingWithClip: app.Touch(2.0, kHorn[0], kHorn[1]); [[fallthrough]];
    case State::Capturing: microphone.Place(osp::runtime::Time(0), Utterance(4, 1, 0)); return 2.5;
    // The utterance ends with the buffer filled at 2 s, which asks for the
    // talking clip; the clip opens in a later task.
    case State::TalkPending: microphone.Place(osp::runtime::Time(0), Utterance(1, 1, 0)); return 2.0;
    case State::ReplayingWithoutClip: app.Faults().FailNext("Player::Opened", E_FAILURE); [[fallthrough]];
    // Three loud seconds and a quiet one end the utterance at 4 s. Its 128000 samples play at
    // 48000 a second until about 6.7 s, so 5 s falls inside the replay.
    case State::Replaying: microphone.Place(osp::runtime::Time(0), Utterance(3, 1, 0)); return 5.0;
  }
  return 0;
}

// What the first utterance of a state was, when it has one.
std::vector<std::uint8_t> FirstUtterance(State s) {
  // Must repeat the arguments Arrange uses for the same state. Where it returns nothing, Replayed
  // would prove nothing, because an empty range is found in any recording that has samples;
  // callers ask TalkUnderWay first.
  switch (s) {
    case State::TalkPending: return Utterance(1, 1, 0);
    case State::Replaying:
    case State::ReplayingWithoutClip: return Utterance(3, 1, 0);
    default: return {};
  }
}

// The states in which the utterance is complete but its replay is not, so capture is meant to be
// off.
bool TalkUnderWay(State s) {
  return s == State::TalkPending || s == State::Replaying || s == State::ReplayingWithoutClip;
}

}  // namespace

TEST(Hidden, EveryStateMeetsEveryOrderOfHidingAndShowingAsItShould) {
  // Seven states times seven sequences give 49 separate runs.
  const State states[] = {State::Listening,   State::ListeningWithClip, State::Capturing,           State::CapturingWithClip,
                          State::TalkPending, State::Replaying,         State::ReplayingWithoutClip};
  for (const State state : states) {
    for (const Sequence& sequence : kSequences) {
      SCOPED_TRACE(std::string(Name(state)) + " + " + sequence.name);
      AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = kNextUtterance + 8});
      const double at = Arrange(state, app);
      const bool hides = !sequence.hide.empty();
      const bool shown = !sequence.show.empty();
      // Without a hide there is nothing to wait for, and the show comes in the state itself.
      const double showAt = hides ? at + kShowAfter : at;
      const double hiddenUntil = shown ? showAt : kNextUtterance + 8;
      auto& microphone = app.Host().GetMicrophone();
      // Heard while hidden, and never to be replayed.
      const std::vector<std::uint8_t> unheard = Utterance(2, 1, 45);
      // The two loud seconds are over at at + 2.5, before the show at at + 3. A form shown again
      // can hear just the quiet tail, which starts no utterance.
      if (hides) microphone.Place(Seconds(at + 0.5), unheard);
      const std::vector<std::uint8_t> next = Utterance(2, 1, 91);
      // Three seconds of sound replay in two, so the 8 s left in the run are enough for hearing it
      // and playing it back.
      microphone.Place(Seconds(kNextUtterance), next);
      // Touches away from the cow keep the idle clips, and their sound, away
      // from the next utterance.
      for (double t : {8.2, 13.5}) app.Touch(t, 5, 5);

      // Makes the change happen once, and lets the test assert below that it happened at all.
      bool changed = false;
      auto hide = [&](HostEvents& h) {
        changed = true;
        for (Change c : sequence.hide) Deliver(c, h);
        if (!hides) for (Change c : sequence.show) Deliver(c, h);
      };
      // The hook that runs after each task is handed no HostEvents, so the pointer is kept from an
      // input at t = 0.
      HostEvents* events = nullptr;
      if (state == State::TalkPending) {
        // Between the task that asked for the talking clip and the one that opens it.
        app.Input(0, [&](HostEvents& h) { events = &h; });
        app.At(0, [&] {
          // A fixed time could not land between two tasks that run at the same virtual moment. The
          // hook waits for the trace to show the talking clip being asked for and hides right
          // after that task. That line stays in the trace, so changed is what keeps later tasks
          // from hiding again.
          osp::runtime::Session::Current()->Loop().AfterEachTask([&] {
            if (changed || Find(app.Trace(), "call Player::OpenFile(\"/Res/240x400/Video/talking.avi.3GP\"") < 0) return;
            hide(*events);
          });
        });
      } else {
        app.Input(at, hide);
      }
      if (hides && shown) {
        app.Input(showAt, [&](HostEvents& h) {
          for (Change c : sequence.show) Deliver(c, h);
        });
      }
      // An empty optional tells a look that never ran from one that found nothing active.
      std::optional<Seen> hidden, back;
      if (hides) app.At(at + 0.5, [&] { hidden = Look(app.Trace()); });
      if (shown) app.At(showAt + 0.5, [&] { back = Look(app.Trace()); });
      app.Run();
      ASSERT_TRUE(changed);

      const std::vector<std::string> trace = app.Trace();
      const std::vector<std::int16_t>& speaker = app.Host().SpeakerSamples();
      if (hides) {
        ASSERT_TRUE(hidden.has_value());
        EXPECT_FALSE(hidden->recording) << "capture runs in the background";
        EXPECT_FALSE(hidden->replaying) << "the replay plays in the background";
        EXPECT_FALSE(hidden->clipPlaying) << "a clip plays in the background";
        EXPECT_FALSE(hidden->timerArmed) << "the inactivity timer is armed in the background";
        EXPECT_TRUE(hidden->stillShown);
        const auto during = Between(trace, at, hiddenUntil);
        // The looks above sample a single moment; these lines cover the whole hidden span, so a
        // short burst of activity is caught too.
        for (const char* line : {"call AudioIn::Start() = 0", "AudioOut::WriteBuffer", "call Player::Play() = 0",
                                 "event ITimerEventListener::OnTimerExpired", "OnAudioInBufferIsFilled"}) {
          // The streamed text is evaluated just when the check fails, and then the list has a
          // first element.
          EXPECT_TRUE(Matching(during, line).empty()) << line << " while hidden: " << Matching(during, line).front();
        }
        EXPECT_FALSE(Replayed(speaker, unheard)) << "sound heard while hidden was replayed";
        if (TalkUnderWay(state)) {
          EXPECT_FALSE(Replayed(speaker, FirstUtterance(state))) << "the rest of the replay played";
        }
      }
      // A show that meets a talk under way must not start capture, so that one combination is left
      // out here and checked below.
      if (shown && !(TalkUnderWay(state) && !hides)) {
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(back->recording) << "not listening once shown";
        EXPECT_TRUE(back->stillShown);
        EXPECT_TRUE(back->timerArmed);
        EXPECT_FALSE(back->replaying);
      }
      if (TalkUnderWay(state) && !hides) {
        EXPECT_TRUE(Replayed(speaker, FirstUtterance(state))) << "a replay under way was not left alone";
        // Between excludes its lower bound, so a millisecond less takes in the lines at the moment
        // of the change itself. The upper bound is simply beyond any run.
        const auto later = Between(trace, at - 0.001, 1e9);
        EXPECT_LT(Find(later, "call AudioOut::Unprepare() = 0"), Find(later, "call AudioIn::Start() = 0"))
            << "listening resumed before the replay ended";
      }
      // Works both ways: a form shown again must hear and replay the next utterance, and one still
      // hidden must not.
      EXPECT_EQ(Replayed(speaker, next), shown) << "the next utterance";
      const auto errors = Matching(app.Log(), "[Error]");
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
  }
}

TEST(Hidden, ATouchClipPlayingWhenTheFormIsHiddenStopsAndNoIdleClipFollows) {
  // An idle clip would come after about 10 s without a touch, so 70 s leave room for several.
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 70});
  app.Touch(1.0, kHorn[0], kHorn[1]);
  app.Input(1.5, [](HostEvents& h) { h.OnBackground(); });
  app.Run();
  const auto trace = app.Trace();
  // The one play is the touch clip's own.
  EXPECT_EQ(Matching(trace, "call Player::Play() = 0").size(), 1u);
  EXPECT_TRUE(Matching(Between(trace, 1.5, 70), "OnTimerExpired").empty());
  EXPECT_TRUE(Matching(Between(trace, 1.5, 70), "Player::OpenFile").empty());
  const auto& speaker = app.Host().SpeakerSamples();
  // What the speaker had queued plays out; nothing is heard after that.
  const auto after = static_cast<std::ptrdiff_t>(1.7 * 48000);
  EXPECT_TRUE(std::all_of(speaker.begin() + after, speaker.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(Hidden, AClipStillOpeningWhenTheFormIsHiddenNeverPlaysAndNoIdleClipFollows) {
  struct Case {
    const char* name;
    double openAt;  // when the clip is asked for
    std::function<void(AppRun&)> ask;
    void (HostEvents::*hide)();
  };
  const Case cases[] = {
      {"a touch clip, background", 1.0, [](AppRun& a) { a.Touch(1.0, kHorn[0], kHorn[1]); }, &HostEvents::OnBackground},
      {"a touch clip, screen off", 1.0, [](AppRun& a) { a.Touch(1.0, kHorn[0], kHorn[1]); }, &HostEvents::OnScreenOff},
      {"an idle clip, background", 10.0, [](AppRun&) {}, &HostEvents::OnBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening takes 20 ms and the form is hidden 10 ms into it, after OpenFile but before the
    // player reports the clip as opened.
    AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 60, .clipOpenTime = 0.02});
    c.ask(app);
    app.Input(c.openAt + 0.01, [hide = c.hide](HostEvents& h) { (h.*hide)(); });
    app.Run();
    const auto trace = app.Trace();
    EXPECT_EQ(Matching(trace, "call Player::OpenFile(").size(), 1u);
    EXPECT_THAT(Matching(trace, "OnPlayerOpened"), testing::IsEmpty());
    EXPECT_THAT(Matching(trace, "call Player::Play()"), testing::IsEmpty());
    // The expiry that asked for the idle clip comes at 10 s, before the span begins, and so is not
    // counted.
    EXPECT_THAT(Matching(Between(trace, c.openAt + 0.01, 60), "OnTimerExpired"), testing::IsEmpty());
    const auto& speaker = app.Host().SpeakerSamples();
    // With the clip never played, the recording must be silent from its first sample, not just
    // after the hide.
    EXPECT_TRUE(std::all_of(speaker.begin(), speaker.end(), [](std::int16_t s) { return s == 0; }));
  }
}
