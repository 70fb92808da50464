// Touches on the hot regions and the inactivity timer's idle clips.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"

using namespace mimlow::test;

namespace {

const std::string kHorn = "/Res/240x400/Video/horn.avi.3GP";
const std::string kNeck = "/Res/240x400/Video/neck.avi.3GP";
const std::string kUdder = "/Res/240x400/Video/vumya.avi.3GP";
const std::string kWhistle = "/Res/240x400/Video/whistle.avi.3GP";
const std::string kLegs = "/Res/240x400/Video/legs.avi.3GP";

// The clips opened, in order, each with the time it was asked for.
std::vector<std::string> Opened(const AppRun& app) {
  std::vector<std::string> clips;
  // A trace line such as 0.500 call Player::OpenFile("/Res/240x400/Video/horn.avi.3GP", true) = 0
  // becomes "0.500 /Res/240x400/Video/horn.avi.3GP": the text up to the first space, then what
  // stands between the first pair of quotes. The result is not looked at, so a failed opening is
  // listed too.
  for (const std::string& line : Matching(app.Trace(), "call Player::OpenFile(\"")) {
    const size_t from = line.find('"') + 1;
    clips.push_back(line.substr(0, line.find(' ')) + " " + line.substr(from, line.find('"', from) - from));
  }
  return clips;
}

RunConfig WithRealArt(double duration) {
  RunConfig config;
  config.res = MIMLOW_SOURCE_DIR "/res";
  config.duration = duration;
  return config;
}

}  // namespace

TEST(Touch, APressPlaysTheClipOfTheFirstRegionThatHoldsIt) {
  struct Case {
    int x, y;
    std::string clip;  // empty: nothing
  };
  // The hits are opposite corners of each region and most misses lie one pixel outside, so the
  // borders count as inside: the horn spans x 52 to 95 and y 77 to 162, the neck x 172 to 215 and
  // y 62 to 183, the udder x 285 to 370 and y 80 to 160. The last row holds two screen corners and
  // a point between horn and neck.
  const Case cases[] = {
      {52, 77, kHorn},    {95, 162, kHorn},   {51, 100, ""},      {96, 100, ""},    {70, 76, ""},
      {172, 62, kNeck},   {215, 183, kNeck},  {200, 61, ""},      {200, 184, ""},   {171, 120, ""},
      {285, 80, kUdder},  {370, 160, kUdder}, {284, 120, ""},     {371, 120, ""},   {300, 161, ""},
      {0, 0, ""},         {399, 239, ""},     {130, 120, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    AppRun app(WithRealArt(1));
    app.Touch(0.5, c.x, c.y);
    app.Run();
    if (c.clip.empty()) {
      EXPECT_THAT(Opened(app), testing::IsEmpty());
    } else {
      EXPECT_THAT(Opened(app), testing::ElementsAre("0.500 " + c.clip));
    }
    // Every press restarts the inactivity period first.
    const auto trace = Untimed(Matching(app.Trace(), "0.500 "));
    // The trace is cut down to the lines of 0.500 first, so the two lines after the press are what
    // the press itself caused, before any clip is opened.
    const int pressed = Find(trace, "event ITouchEventListener::OnTouchPressed(Panel, (" + std::to_string(c.x) + "," +
                                        std::to_string(c.y) + "), TouchEventInfo)");
    ASSERT_GE(pressed, 0);
    EXPECT_EQ(trace[static_cast<size_t>(pressed) + 1], "call Timer::Cancel() = 0");
    EXPECT_EQ(trace[static_cast<size_t>(pressed) + 2], "call Timer::Start(10000) = 0");
  }
}

TEST(Touch, APressWhileAClipShowsPlaysNothingButRestartsThePeriod) {
  AppRun app(WithRealArt(3));
  app.Touch(0.5, 70, 120);  // the horn
  app.Touch(1.5, 190, 120); // the neck, while the horn clip shows
  app.Run();
  EXPECT_THAT(Opened(app), testing::ElementsAre("0.500 " + kHorn));
  // The start-up period began at 0, so a timer start stamped 1.500 can come only from the second
  // press.
  EXPECT_EQ(Matching(app.Trace(), "1.500 call Timer::Start(10000) = 0").size(), 1u);
}

TEST(Touch, TheOtherTouchAndKeyCallbacksChangeNothing) {
  AppRun app(WithRealArt(3));
  // A long press and a double press on the horn, and keys: only the presses
  // themselves act.
  app.Input(0.5, [](osp::runtime::HostEvents& h) { h.OnTouch(osp::runtime::TouchPhase::Down, 10, 10); });
  // The finger drifts two pixels and stays down until 1.5, which the long-press check below still
  // expects to count as a long press.
  app.Input(0.6, [](osp::runtime::HostEvents& h) { h.OnTouch(osp::runtime::TouchPhase::Move, 12, 12); });
  app.Input(1.5, [](osp::runtime::HostEvents& h) { h.OnTouch(osp::runtime::TouchPhase::Up, 12, 12); });
  // This press follows the release by 0.1 s and lands close to the first one, so it is also
  // reported as a double press. The point (10, 10) lies outside all three regions, so the presses
  // themselves open no clip.
  app.Touch(1.6, 10, 10);
  app.Input(2.0, [](osp::runtime::HostEvents& h) { h.OnKey(osp::runtime::KeyPhase::Down, Osp::Ui::KEY_UP); });
  app.Input(2.5, [](osp::runtime::HostEvents& h) { h.OnKey(osp::runtime::KeyPhase::Up, Osp::Ui::KEY_UP); });
  app.Run();
  const auto trace = Untimed(app.Trace());
  for (const char* callback : {"OnTouchLongPressed", "OnTouchMoved", "OnTouchReleased", "OnTouchDoublePressed",
                               "OnKeyPressed", "OnKeyReleased"}) {
    SCOPED_TRACE(callback);
    const int at = Find(trace, callback);
    ASSERT_GE(at, 0);
    // A callback that did something through the framework would be followed by a "call " line;
    // another event straight after it shows that it made no traced call. The run goes on to 3 s,
    // past the last key, which leaves time for that next line.
    const std::string next = trace[static_cast<size_t>(at) + 1];
    EXPECT_TRUE(next.starts_with("event ")) << "followed by " << next;
  }
  EXPECT_THAT(Opened(app), testing::IsEmpty());
}

TEST(Idle, TenQuietSecondsPlayTheWhistleForAnOddDrawAndTheLegsForAnEvenOne) {
  struct Case {
    result drawn;
    std::string clip;
  };
  // The low bit of the draw decides: 7 and 1 are odd and give the whistle, 8 and 0 are even and
  // give the legs. Zero is included as the smallest even draw.
  for (const Case& c : {Case{7, kWhistle}, Case{1, kWhistle}, Case{8, kLegs}, Case{0, kLegs}}) {
    SCOPED_TRACE(c.drawn);
    AppRun app(WithRealArt(11));
    // The run of 11 s holds a single expiry, at 10 s, so forcing the next draw settles which clip
    // is opened.
    app.Faults().ChooseNext("Math::Rand", c.drawn);
    app.Run();
    EXPECT_THAT(Opened(app), testing::ElementsAre("10.000 " + c.clip));
    EXPECT_EQ(Matching(app.Trace(), "call Math::Rand() = " + std::to_string(c.drawn)).size(), 1u);
  }
}

TEST(Idle, TheSeededGeneratorGivesBothClips) {
  std::set<std::string> seen;
  // Here the draw is not forced. Up to 16 tick counts, 7919 apart, each seed a fresh run, and the
  // loop stops as soon as both clips have been seen.
  for (long long ticks = 1; ticks <= 16 && seen.size() < 2; ++ticks) {
    AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .ticks = ticks * 7919, .duration = 11});
    app.Run();
    const auto draw = Matching(app.Trace(), "call Math::Rand() = ");
    ASSERT_EQ(draw.size(), 1u);
    // The drawn number is the text after the last space of the line; its low bit must agree with
    // the clip that was opened.
    const int value = std::stoi(draw[0].substr(draw[0].rfind(' ') + 1));
    const auto opened = Opened(app);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "10.000 " + ((value & 1) ? kWhistle : kLegs));
    seen.insert(opened[0]);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Idle, TheTimerRestartsWithEveryPressAndAfterEveryClip) {
  AppRun app(WithRealArt(30));
  app.Faults().ChooseNext("Math::Rand", 2, 5);
  // Without this press the period armed at start-up would end at 10; restarted at 4, it ends at
  // 14, the time expected of the first clip.
  app.Touch(4, 130, 120);  // no region: the period starts again at 4
  app.Run();
  const auto opened = Opened(app);
  ASSERT_GE(opened.size(), 2u);
  EXPECT_EQ(opened[0], "14.000 " + kLegs);
  // The idle clip ends, the still picture returns, and ten seconds later the
  // next idle clip.
  const double clipEnd = std::stod(Matching(app.Trace(), "OnPlayerEndOfClip")[0]);
  // The next period counts from the end of the clip, not from its opening. stod reads just the
  // time at the front of the line and stops at the space.
  EXPECT_NEAR(std::stod(opened[1]), clipEnd + 10, 0.001);
}

TEST(Idle, AnExpiryWhileAClipShowsStartsNothingAndTheTimerWaitsForTheClipToEnd) {
  // Seven loud seconds: the utterance ends at t = 8 and its replay, with the
  // talking clip looping, runs until about t = 13.3; the period armed at
  // start runs out at t = 10, while the clip shows.
  AppRun app(WithRealArt(30));
  // A steady 250 is far from the silent level of 128, so all seven seconds are loud. With the
  // quiet second that ends the utterance the store holds 8 buffers, replayed in 8 * 32000 / 48000
  // = 5.33 s: from 8 to about 13.3, with the expiry at 10 in between.
  std::vector<std::uint8_t> loud(7 * 32000, 250);
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), loud);
  app.Run();
  EXPECT_GE(Find(app.Trace(), "10.000 event ITimerEventListener::OnTimerExpired(Timer)"), 0);
  EXPECT_TRUE(Matching(app.Trace(), "Math::Rand").size() == 1u) << "only the later expiry draws";
  const auto opened = Opened(app);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "8.000 /Res/240x400/Video/talking.avi.3GP");
  // The end of the replay is read from the log, where stopVideo marks the moment the talking clip
  // stops and the period is armed again. The idle clip is then due at about 23.3, well inside the
  // 30 s run, and the period after it would end beyond the run, hence the single draw.
  const double replayEnd = std::stod(Matching(app.Log(), "> stopVideo()")[0]);
  EXPECT_NEAR(std::stod(opened[1]), replayEnd + 10, 0.001);
}

TEST(Idle, AnExpiryWhileAnUtteranceIsCapturedStartsTheTimerAgainAndCutsNothing) {
  // Ten loud seconds from t = 5: the utterance is being captured when the
  // period armed at start runs out at t = 10. It goes on to its first quiet
  // second, [15, 16), and all ten seconds are replayed.
  AppRun app(WithRealArt(30));
  app.Host().GetMicrophone().Place(osp::runtime::FromSeconds(5), std::vector<std::uint8_t>(10 * 32000, 250));
  app.Run();
  const auto trace = Untimed(Matching(app.Trace(), "10.000 "));
  const int expired = Find(trace, "event ITimerEventListener::OnTimerExpired(Timer)");
  ASSERT_GE(expired, 0);
  EXPECT_EQ(trace[static_cast<size_t>(expired) + 1], "call Label::GetShowState() = true");
  EXPECT_EQ(trace[static_cast<size_t>(expired) + 2], "call Timer::Cancel() = 0");
  EXPECT_EQ(trace[static_cast<size_t>(expired) + 3], "call Timer::Start(10000) = 0");
  EXPECT_THAT(Matching(app.Trace(), "Math::Rand"), testing::IsEmpty()) << "no idle clip was drawn";
  const auto opened = Opened(app);
  ASSERT_GE(opened.size(), 1u);
  EXPECT_EQ(opened[0], "16.000 /Res/240x400/Video/talking.avi.3GP");
  // One chunk a second kept: the ten loud ones and the quiet one that ended
  // the utterance.
  EXPECT_EQ(Matching(app.Trace(), "call AudioOut::WriteBuffer(").size(), 11u);
}

TEST(Idle, ATouchClipStillPlaysWhileAnUtteranceIsCaptured) {
  AppRun app(WithRealArt(12));
  app.Host().GetMicrophone().Place(osp::runtime::FromSeconds(2), std::vector<std::uint8_t>(6 * 32000, 250));
  app.Touch(5, 70, 120);  // the horn, mid-utterance
  app.Run();
  const auto opened = Opened(app);
  ASSERT_GE(opened.size(), 1u);
  EXPECT_EQ(opened[0], "5.000 " + kHorn);
}
