/*
 * Runs the player inside a whole session and checks three things from outside: what it reports to
 * its listener, which frame the panel's surface shows, and what sound the host took. A test opens
 * a clip, lets the event loop run for a stretch of time, and then looks. The result of an accepted
 * open comes from the loop, not from inside the call, so Play has to wait for that report. Tests
 * of the contract run on both clocks; those that count exact frames or times rely on the virtual
 * one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AppRun.h"
#include "ClipFixtures.h"
#include "TestHost.h"
#include "media/Speaker.h"
#include "osp/Controls.h"
#include "osp/Player.h"
#include "runtime/Session.h"
#include "ui/VideoSurface.h"

using namespace mimlow::test;
using namespace std::chrono_literals;
using Osp::Base::String;
using Osp::Media::IPlayerEventListener;
using Osp::Media::Player;
using Osp::Media::PlayerErrorReason;
using Osp::Media::PlayerState;
using osp::runtime::Time;
using ::testing::ElementsAre;

namespace {

// How long one frame stays up: 1000 ms / kClipFps = 1000 / 20 = 50 ms.
constexpr auto kFrame = 50ms;

String Clip(const std::string& name) { return String(("/Res/240x400/Video/" + name).c_str()); }

// What the player reported, each with the state it was in then.
struct Reports : IPlayerEventListener {
  std::vector<std::string> seen;
  std::vector<Time> at;
  // Must be set before the first event, since Note asks it for its state.
  Player* player = nullptr;
  std::function<void(result)> onOpened;

  // Asking for the state inside the callback shows that the player had already changed it when it
  // reported: "EndOfClip state 3" means the state was 3 during the event. The question is a traced
  // call as well, which EveryCallAndEventIsTraced counts on.
  void Note(std::string what) {
    seen.push_back(what + " state " + std::to_string(player->GetState()));
    at.push_back(osp::runtime::Session::Current()->Now());
  }
  void OnPlayerOpened(result r) override {
    // Noted before onOpened runs, because that may call Play and so change the state.
    Note("Opened(" + std::to_string(r) + ")");
    if (onOpened) onOpened(r);
  }
  void OnPlayerEndOfClip() override { Note("EndOfClip"); }
  void OnPlayerBuffering(int percent) override { Note("Buffering(" + std::to_string(percent) + ")"); }
  void OnPlayerErrorOccurred(PlayerErrorReason r) override { Note("Error(" + std::to_string(r) + ")"); }
  void OnPlayerInterrupted() override { Note("Interrupted"); }
  void OnPlayerReleased() override { Note("Released"); }
};

// The order of the members matters: the sinks exist before the session that is given their
// addresses, and the player, declared last of the objects, is destroyed first, while its listener,
// panel and session are still there.
class PlayerSession {
 public:
  // Leaves the player unconstructed, so that each test or fixture can check the result of
  // Construct itself.
  explicit PlayerSession(bool realTime)
      : host_(realTime), session_(host_, {ClipResources(), &log_, &trace_}) {
    panel_.Construct(Osp::Graphics::Rectangle(40, 0, 320, 240));
    panel_.GetBackgroundBufferInfo(info_);
    reports_.player = &player_;
  }

  osp::runtime::EventLoop& Loop() { return session_.Loop(); }
  Time Now() const { return session_.Now(); }
  // Stretches add up on the virtual clock: 120 ms and then 1 s end 1120 ms after the first began.
  // Code after the call sees the player between events, as the loop has returned.
  void RunFor(osp::runtime::Duration d) {
    Loop().PostAt(Now() + d, [this] { Loop().Quit(); });
    Loop().Run();
  }
  // The surface the player shows its frames in.
  osp::ui::VideoSurface& Surface() { return *osp::ui::VideoSurface::FromBufferInfo(info_); }
  // Gives -1 both when the surface has no frame and when the first pixel's red value belongs to no
  // frame.
  int ShownIndex() {
    const auto& frame = Surface().Frame();
    return frame ? FrameIndexOf(frame->Pixels()) : -1;
  }
  // Opens the clip and plays it once it has opened.
  void OpenAndPlay(const std::string& name, bool looping = false) {
    // The callback runs after this function has returned, so it takes looping by value. It stays
    // set for later opens until it is replaced.
    reports_.onOpened = [this, looping](result r) {
      if (r != E_SUCCESS) return;
      player_.SetLooping(looping);
      playResult_ = player_.Play();
      playedAt_ = Now();
    };
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_EQ(player_.OpenFile(Clip(name), true), E_SUCCESS);
  }

  TestHost host_;
  osp::runtime::MemorySink log_;
  osp::runtime::MemorySink trace_;
  osp::runtime::Session session_;
  Osp::Ui::Controls::OverlayPanel panel_;
  Osp::Graphics::BufferInfo info_;
  Reports reports_;
  Player player_;
  // Starts as a failure, so that a test expecting E_SUCCESS also proves that Play was reached.
  result playResult_ = E_FAILURE;
  Time playedAt_{-1};
};

// The contract on both clocks: decoding ahead on a worker, or in order on
// the event thread.
class PlayerClocks : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is the realTime flag: true for the real clock, false for the virtual one.
  PlayerSession s{GetParam()};
  void SetUp() override { ASSERT_EQ(s.player_.Construct(s.reports_, &s.info_), E_SUCCESS); }
};

INSTANTIATE_TEST_SUITE_P(Clock, PlayerClocks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Real" : "Virtual"; });

// The clip is half a second long, 10 frames numbered 0 to 9. ElementsAre takes the whole list, so
// a second end or a stray error would fail the test too.
TEST_P(PlayerClocks, OpensLaterThenPlaysEveryFrameAndEndsOnce) {
  s.OpenAndPlay("short.3GP");
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_OPENING);
  EXPECT_TRUE(s.reports_.seen.empty()) << "reported inside the call";
  s.RunFor(2s);
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(0) state 2", "EndOfClip state 3"));
  EXPECT_EQ(s.playResult_, E_SUCCESS);
  EXPECT_EQ(s.ShownIndex(), 9) << "the last frame stays";
  if (!GetParam()) {
    EXPECT_EQ(s.Surface().FramesShown(), 10u);
    // Frame 9 comes up at 9 * 50 = 450 ms and has its own 50 ms, so the end is due at 500 ms and
    // not when the last frame appears.
    EXPECT_EQ(s.reports_.at[1] - s.playedAt_, 10 * kFrame) << "ends when the last frame's time is over";
  }
}

TEST_P(PlayerClocks, ClosingWhileTheOpenIsPendingNeverReportsAndTheNextOpenWorks) {
  ASSERT_EQ(s.player_.OpenFile(Clip("short.3GP"), true), E_SUCCESS);
  EXPECT_EQ(s.player_.Close(), E_SUCCESS);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_CLOSED);
  // Long enough for a report of the closed open to turn up if one were still on its way.
  s.RunFor(300ms);
  EXPECT_TRUE(s.reports_.seen.empty());
  EXPECT_EQ(s.Surface().FramesShown(), 0u);
  s.OpenAndPlay("short.3GP");
  s.RunFor(2s);
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(0) state 2", "EndOfClip state 3"));
}

TEST_P(PlayerClocks, ALoopingClipRestartsAtItsFirstFrameAndNeverEnds) {
  s.OpenAndPlay("short.3GP", true);
  std::vector<int> indices;  // each change of frame, in order
  // Looks every 5 ms, ten times per frame, and posts itself again. It holds the test's locals by
  // reference, so the loop must not run again once they are gone.
  std::function<void()> watch = [&] {
    const int i = s.ShownIndex();
    if (i >= 0 && (indices.empty() || indices.back() != i)) indices.push_back(i);
    s.Loop().PostAfter(5ms, watch);
  };
  s.Loop().Post(watch);
  s.RunFor(1600ms);  // three rounds of half a second
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(0) state 2"));
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_PLAYING);
  ASSERT_GE(indices.size(), 3u);
  int restarts = 0;
  for (std::size_t k = 1; k < indices.size(); ++k) {
    // A lower index than the one before can only be a new round; it must go straight from 9 to 0,
    // with no frame lost at the seam.
    if (indices[k] < indices[k - 1]) {
      ++restarts;
      EXPECT_EQ(indices[k - 1], 9);
      EXPECT_EQ(indices[k], 0);
    }
  }
  // Rounds begin at 0, 500, 1000 and 1500 ms of play, so 1600 ms holds three restarts. The
  // remaining 100 ms have room for frames 0 and 1 of the fourth round, which makes 32 frames.
  EXPECT_EQ(restarts, 3);
  if (!GetParam()) {
    EXPECT_EQ(s.Surface().FramesShown(), 3u * 10 + 2) << "three whole rounds, then two frames";
  }
}

// The damage is met only while playing, so the open itself succeeds. The frame count is only
// bounded, because the fixture cuts the clip by bytes and not at a frame.
TEST_P(PlayerClocks, DataBrokenPartWayIsAnErrorAfterSomeFrames) {
  s.OpenAndPlay("truncated.3GP");
  s.RunFor(2500ms);
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(0) state 2", "Error(1) state 8"));
  EXPECT_GT(s.Surface().FramesShown(), 0u);
  EXPECT_LT(s.Surface().FramesShown(), 40u);
  EXPECT_NE(s.player_.Play(), E_SUCCESS);
}

// The clip loops, so nothing but EndRun can be what stops it here.
TEST_P(PlayerClocks, TheEndOfTheRunStopsTheWorkAndTheSound) {
  s.OpenAndPlay("short.3GP", true);
  s.RunFor(200ms);
  ASSERT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_PLAYING);
  s.session_.EndRun();
  const auto shown = s.Surface().FramesShown();
  const auto heard = s.host_.Played().size();
  // Longer than the speaker's lead, so that sound still written would show.
  s.RunFor(700ms);
  EXPECT_EQ(s.Surface().FramesShown(), shown);
  // Samples written before the end may still play out, so up to one lead of them is allowed on top
  // of what was heard.
  EXPECT_LE(s.host_.Played().size(), heard + osp::media::Speaker::kRealTimeLead) << "sound went on after the end";
}

// The virtual clock alone, for checks of an exact frame at an exact time.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerSession s{false};
  void SetUp() override { ASSERT_EQ(s.player_.Construct(s.reports_, &s.info_), E_SUCCESS); }
};

// The result is the one given to OnPlayerOpened; OpenFile itself still returns E_SUCCESS for these
// clips.
struct BadClip {
  const char* name;
  result reported;
};

class PlayerBadClips : public PlayerTest, public ::testing::WithParamInterface<BadClip> {};

// Test names may not contain a dot, so the name is cut there: "missing.3GP" becomes "missing".
INSTANTIATE_TEST_SUITE_P(Files, PlayerBadClips,
                         ::testing::Values(BadClip{"missing.3GP", E_FILE_NOT_FOUND}, BadClip{"empty.3GP", E_INVALID_DATA},
                                           BadClip{"text.3GP", E_INVALID_DATA}),
                         [](const auto& info) { return std::string(info.param.name).substr(0, std::string(info.param.name).find('.')); });

TEST_P(PlayerBadClips, TheOpenIsReportedFailedPlayFailsAndAnotherClipOpensAfterClose) {
  ASSERT_EQ(s.player_.OpenFile(Clip(GetParam().name), true), E_SUCCESS);
  s.RunFor(100ms);
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(" + std::to_string(GetParam().reported) + ") state 8"));
  EXPECT_NE(s.player_.Play(), E_SUCCESS);
  EXPECT_EQ(s.player_.Close(), E_SUCCESS);
  s.OpenAndPlay("short.3GP");
  s.RunFor(1s);
  // The list still begins with the failed open, so only its last entry is compared.
  EXPECT_THAT(s.reports_.seen.back(), "EndOfClip state 3");
  EXPECT_EQ(s.playResult_, E_SUCCESS);
}

// A path outside the resources is refused by the call itself, whereas a missing file under /Res is
// accepted and reported later, as PlayerBadClips shows.
TEST_F(PlayerTest, RefusesAtOnceWhatItCannotOpen) {
  EXPECT_EQ(s.player_.OpenFile(String("/Res/../outside.3GP"), true), E_ILLEGAL_ACCESS);
  EXPECT_EQ(s.player_.OpenFile(String("/tmp/elsewhere.3GP"), true), E_INVALID_ARG);
  ASSERT_EQ(s.player_.OpenFile(Clip("short.3GP"), true), E_SUCCESS);
  EXPECT_EQ(s.player_.OpenFile(Clip("short.3GP"), true), E_INVALID_STATE) << "while opening";
  Player unconstructed;
  EXPECT_EQ(unconstructed.OpenFile(Clip("short.3GP"), true), E_INVALID_STATE);
  EXPECT_NE(unconstructed.Play(), E_SUCCESS);
  EXPECT_NE(unconstructed.Close(), E_SUCCESS);
  // The refused second open must not disturb the first, which still gives its one report.
  s.RunFor(100ms);
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(0) state 2"));
}

TEST_F(PlayerTest, ConstructNeedsAPanelsBufferInfoOnce) {
  Player player;
  EXPECT_EQ(player.Construct(s.reports_, nullptr), E_INVALID_ARG);
  Osp::Graphics::BufferInfo nothing;
  EXPECT_EQ(player.Construct(s.reports_, &nothing), E_INVALID_ARG);
  EXPECT_EQ(s.player_.Construct(s.reports_, &s.info_), E_INVALID_STATE);
  // The BufferInfo may go; the player keeps the surface it names.
  Osp::Graphics::BufferInfo temporary = s.info_;
  // The events of this second player go to the shared listener, which would note the state of
  // s.player_ instead; the test therefore checks only results and the surface.
  ASSERT_EQ(player.Construct(s.reports_, &temporary), E_SUCCESS);
  temporary = {};
  ASSERT_EQ(player.OpenFile(Clip("short.3GP"), true), E_SUCCESS);
  s.RunFor(50ms);
  EXPECT_EQ(player.Play(), E_SUCCESS);
  // The loop has not run since Play, so this frame was shown inside the call.
  EXPECT_EQ(s.Surface().FramesShown(), 1u);
}

TEST_F(PlayerTest, StatesAndWhatEachAllows) {
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_INITIALIZED);
  EXPECT_EQ(s.player_.Close(), E_SUCCESS) << "nothing open";
  EXPECT_NE(s.player_.Play(), E_SUCCESS);
  EXPECT_NE(s.player_.Stop(), E_SUCCESS);
  ASSERT_EQ(s.player_.OpenFile(Clip("short.3GP"), true), E_SUCCESS);
  EXPECT_NE(s.player_.Play(), E_SUCCESS) << "not opened yet";
  s.RunFor(10ms);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_OPENED);
  EXPECT_NE(s.player_.Stop(), E_SUCCESS);
  EXPECT_EQ(s.player_.Play(), E_SUCCESS);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_PLAYING);
  EXPECT_EQ(s.ShownIndex(), 0) << "the first frame at once";
  s.RunFor(120ms);
  // 120 ms of play is 20 ms into frame 2, which lasts from 100 to 150 ms.
  EXPECT_EQ(s.ShownIndex(), 2);
  EXPECT_EQ(s.player_.Pause(), E_SUCCESS);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_PAUSED);
  s.RunFor(1s);
  EXPECT_EQ(s.ShownIndex(), 2) << "held while paused";
  EXPECT_EQ(s.player_.Play(), E_SUCCESS);
  // Play time stood still at 120 ms; 60 ms more make 180, and 180 / 50 gives frame 3.
  s.RunFor(60ms);
  EXPECT_EQ(s.ShownIndex(), 3) << "goes on where it was";
  EXPECT_EQ(s.player_.Stop(), E_SUCCESS);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_STOPPED);
  s.RunFor(1s);
  EXPECT_EQ(s.ShownIndex(), 3);
  EXPECT_EQ(s.player_.Play(), E_SUCCESS);
  EXPECT_EQ(s.ShownIndex(), 0) << "from the start after Stop";
  s.RunFor(1s);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_ENDOFCLIP);
  EXPECT_EQ(s.player_.Play(), E_SUCCESS) << "again after the end";
  EXPECT_EQ(s.ShownIndex(), 0);
  EXPECT_EQ(s.player_.Close(), E_SUCCESS);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_CLOSED);
  // Close clears the surface, while Pause and Stop leave the last frame on it.
  EXPECT_FALSE(s.Surface().Frame()) << "a closed clip leaves no picture";
  // Pausing, stopping, replaying and closing add no events of their own.
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(0) state 2", "EndOfClip state 3"));
}

// Two sessions, one after the other.
TEST(PlayerRuns, TheSameRunShowsTheSameFramesAtTheSameTimes) {
  // Each run has a session of its own, gone before the next begins, so the two can agree only if
  // the player's timing depends on nothing left over.
  auto record = [] {
    PlayerSession run(false);
    run.player_.Construct(run.reports_, &run.info_);
    run.OpenAndPlay("horn.avi.3GP", true);
    std::vector<std::pair<Time, int>> shown;
    std::uint64_t count = 0;
    std::function<void()> watch = [&] {
      if (run.Surface().FramesShown() != count) {
        count = run.Surface().FramesShown();
        shown.emplace_back(run.Now(), run.ShownIndex());
      }
      run.Loop().PostAfter(1ms, watch);
    };
    run.Loop().Post(watch);
    run.RunFor(4s);
    return shown;
  };
  const auto first = record();
  // 4 s at 20 frames a second. The clip has 30 frames, so this covers two whole rounds and 20
  // frames of a third, and the comparison includes the restarts.
  EXPECT_EQ(first.size(), 80u);
  EXPECT_EQ(first, record());
}

TEST_F(PlayerTest, EveryCallAndEventIsTraced) {
  s.OpenAndPlay("short.3GP");
  s.RunFor(1s);
  s.player_.Close();
  const auto trace = Untimed(s.trace_.Lines());
  auto has = [&](const std::string& line) { return Find(trace, line) >= 0; };
  EXPECT_TRUE(has("call Player::Construct(IPlayerEventListener, BufferInfo) = 0"));
  EXPECT_TRUE(has("call Player::OpenFile(\"/Res/240x400/Video/short.3GP\", true) = 0"));
  EXPECT_TRUE(has("event IPlayerEventListener::OnPlayerOpened(0)"));
  EXPECT_TRUE(has("call Player::SetLooping(false) = 0"));
  EXPECT_TRUE(has("call Player::Play() = 0"));
  // The test never asks for the state; this call comes from Note, inside the end-of-clip event.
  EXPECT_TRUE(has("call Player::GetState() = 3"));
  EXPECT_TRUE(has("event IPlayerEventListener::OnPlayerEndOfClip()"));
  EXPECT_EQ(trace.back(), "call Player::Close() = 0");
  EXPECT_LT(Find(trace, "OnPlayerOpened"), Find(trace, "OnPlayerEndOfClip"));
}

// FailNext arms one failure for a named operation. "Player::Opened" names the later result of an
// open and not a call, so OpenFile succeeds and the listener gets the error.
TEST_F(PlayerTest, FaultsFailEachOperationAndCanFailTheOpenLater) {
  auto& faults = s.session_.GetFaults();
  faults.FailNext("Player::OpenFile", E_OUT_OF_MEMORY);
  EXPECT_EQ(s.player_.OpenFile(Clip("short.3GP"), true), E_OUT_OF_MEMORY);
  faults.FailNext("Player::Opened", E_INVALID_FORMAT);
  ASSERT_EQ(s.player_.OpenFile(Clip("short.3GP"), true), E_SUCCESS);
  s.RunFor(10ms);
  EXPECT_THAT(s.reports_.seen, ElementsAre("Opened(" + std::to_string(E_INVALID_FORMAT) + ") state 8"));
  EXPECT_NE(s.player_.Play(), E_SUCCESS);
  s.player_.Close();
  s.OpenAndPlay("short.3GP");
  s.RunFor(10ms);
  // Armed only after the clip is playing; otherwise OpenAndPlay's own SetLooping and Play would
  // use up their faults.
  for (const char* op : {"Play", "Stop", "Pause", "SetLooping", "Close"}) {
    faults.FailNext(std::string("Player::") + op, E_SYSTEM);
  }
  EXPECT_EQ(s.player_.SetLooping(true), E_SYSTEM);
  EXPECT_EQ(s.player_.Pause(), E_SYSTEM);
  EXPECT_EQ(s.player_.Stop(), E_SYSTEM);
  EXPECT_EQ(s.player_.Close(), E_SYSTEM);
  EXPECT_EQ(s.player_.GetState(), Osp::Media::PLAYER_STATE_PLAYING) << "a failed call changes nothing";
  // Its fault was spent by the call above, so this one works; the fault for Play is still waiting.
  s.player_.Stop();
  EXPECT_EQ(s.player_.Play(), E_SYSTEM);
  Player other;
  faults.FailNext("Player::Construct", E_OUT_OF_MEMORY);
  EXPECT_EQ(other.Construct(s.reports_, &s.info_), E_OUT_OF_MEMORY);
  // A failed Construct leaves the player as if it had never been constructed.
  EXPECT_EQ(other.OpenFile(Clip("short.3GP"), true), E_INVALID_STATE);
}

// The sound track reaches the speaker's output, in step with the pictures,
// and stops with them.
TEST_F(PlayerTest, TheSoundTrackPlaysThroughTheSpeakerWhileThePicturesShow) {
  s.OpenAndPlay("short.3GP", true);
  s.RunFor(1600ms);  // three rounds and a little
  s.player_.Stop();
  // Gives the output time to play out what is queued, so that the speaker can close before IsOpen
  // is asked.
  s.RunFor(500ms);
  const auto& played = s.host_.Played();
  // What the output took while the clip played, near enough three rounds.
  EXPECT_NEAR(static_cast<double>(played.size()), 1.6 * 48000, 0.15 * 48000);
  double energy = 0;
  int loudest = 0;
  for (std::int16_t v : played) {
    energy += static_cast<double>(v) * v;
    loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  }
  // A sine with a peak of 8000 has a root mean square of 8000 / 1.414, about 5657. Long silences
  // between rounds would pull it below the margin.
  EXPECT_NEAR(std::sqrt(energy / static_cast<double>(played.size())), 8000 / std::sqrt(2.0), 1200) << "the tone";
  // Two rounds sounding together in step would peak near 16000.
  EXPECT_LT(loudest, 10000);
  EXPECT_FALSE(s.session_.GetSpeaker().IsOpen()) << "closed once the clip stopped";
}

}  // namespace
