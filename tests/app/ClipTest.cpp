// The application's clips, headless: touching a hot region plays its clip
// over the still picture, and every way that can fail leaves the still
// picture up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"
#include "ClipFixtures.h"

using namespace mimlow::test;
using ::testing::ElementsAre;

namespace {

constexpr double kTouchAt = 1.0;

// One row per touch: a point in screen pixels and the clip file it must open.
struct Region {
  const char* name;
  int x, y;
  const char* clip;
};

// Horn and HornCorner lie 35 columns and 62 rows apart and expect the same file, so the region
// must have an extent and not be a single point.
const Region kRegions[] = {
    {"Horn", 60, 100, "horn.avi.3GP"}, {"HornCorner", 95, 162, "horn.avi.3GP"},
    {"Neck", 190, 120, "neck.avi.3GP"}, {"Udder", 300, 120, "vumya.avi.3GP"},
};

double Seconds(const ClipPlan& plan) { return static_cast<double>(plan.frames) / kClipFps; }

// The log messages, without time and signature.
std::vector<std::string> Messages(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  // Each line must hold the mark " > ", three characters long; the message is what follows it.
  for (const std::string& line : log) out.push_back(line.substr(line.find(" > ") + 3));
  return out;
}

// The trace from the first line containing `from` on, untimed.
std::vector<std::string> TraceFrom(const AppRun& app, const std::string& from) {
  const auto trace = Untimed(app.Trace());
  // Find gives a negative index when no line matches. The result is then empty, so check its size
  // before taking iterators into it.
  const int at = Find(trace, from);
  return at < 0 ? std::vector<std::string>{} : std::vector<std::string>(trace.begin() + at, trace.end());
}

// No flat colour passes: the first channel must be above 150 at the left point and below 90 at the
// right one. A screen filled by a one-coloured clip or by the form's white therefore does not
// count as the still picture.
bool ShowsStill(const osp::av::Image& screen) {
  const std::uint8_t* left = screen.Pixel(100, 120);
  const std::uint8_t* right = screen.Pixel(300, 120);
  return left[0] > 150 && left[2] < 90 && right[2] > 150 && right[0] < 90;
}

bool IsWhite(const std::uint8_t* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; }

void PrintTo(const Region& r, std::ostream* os) { *os << r.name; }

class ClipRegions : public ::testing::TestWithParam<Region> {};

// The row's name becomes part of the test's name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Touch, ClipRegions, ::testing::ValuesIn(kRegions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClipRegions, ATouchShowsTheRegionsClipThenTheStillPictureAgain) {
  const Region& region = GetParam();
  const ClipPlan& plan = AppClipPlan(region.clip);
  // A clip of 2 s gives a run of 4 s: touched at 1, sampled halfway at 2, ended at 3 and sampled
  // again at 3.5. The extra second leaves room for that last sample.
  AppRun app({.res = ClipResources(), .duration = kTouchAt + Seconds(plan) + 1});
  app.Touch(kTouchAt, region.x, region.y);
  // The flags start false and are set by callbacks during Run, so a sample that is not taken fails
  // its expectation.
  bool clipShown = false, sidesWhite = false, stillBefore = false, stillAfter = false;
  app.At(kTouchAt - 0.5, [&] { stillBefore = ShowsStill(app.Host().ShownImage()); });
  app.At(kTouchAt + Seconds(plan) / 2, [&] {
    const auto& screen = app.Host().ShownImage();
    clipShown = true;
    // The middle 320 of 400 columns are 40 to 359, so 41 and 358 lie one column inside the edges.
    // With &= a single wrong column spoils the result.
    for (int x : {41, 200, 358}) clipShown &= HasClipColour(screen.Pixel(x, 120), plan);
    sidesWhite = IsWhite(screen.Pixel(10, 120)) && IsWhite(screen.Pixel(390, 120));
  });
  app.At(kTouchAt + Seconds(plan) + 0.5, [&] { stillAfter = ShowsStill(app.Host().ShownImage()); });
  app.Run();
  EXPECT_TRUE(stillBefore);
  EXPECT_TRUE(clipShown) << "the clip's colour across the middle 320 columns";
  EXPECT_TRUE(sidesWhite) << "the form's white beside it";
  EXPECT_TRUE(stillAfter);

  const std::string open = std::string("call Player::OpenFile(\"/Res/240x400/Video/") + region.clip + "\", true) = 0";
  EXPECT_THAT(TraceFrom(app, "event ITouchEventListener::OnTouchPressed"),
              ::testing::IsSupersetOf({open}));
  // Hidden exactly while the clip shows: from its first frame to its end.
  const auto played = TraceFrom(app, "event IPlayerEventListener::OnPlayerOpened(0)");
  ASSERT_FALSE(played.empty());
  // The picture is hidden after Play has returned 0, not when the clip opens. A clip that opens
  // but cannot play thus leaves it up, which the PlayFailed row below relies on.
  EXPECT_THAT(std::vector<std::string>(played.begin(), played.begin() + 6),
              ElementsAre("event IPlayerEventListener::OnPlayerOpened(0)", "call Player::GetState() = 2",
                          "call Player::SetLooping(false) = 0", "call Player::Play() = 0",
                          "call Label::SetShowState(false) = 0", "call Form::Draw() = 0"));
  const auto ended = TraceFrom(app, "event IPlayerEventListener::OnPlayerEndOfClip()");
  ASSERT_GE(ended.size(), 6u);
  // The picture is back before the timer is cancelled and started anew, so the wait for the next
  // idle clip counts from the end of this one.
  EXPECT_THAT(std::vector<std::string>(ended.begin(), ended.begin() + 6),
              ElementsAre("event IPlayerEventListener::OnPlayerEndOfClip()", "call Label::SetShowState(true) = 0",
                          "call Form::Draw() = 0", "call Form::Show() = 0", "call Timer::Cancel() = 0",
                          "call Timer::Start(10000) = 0"));
  EXPECT_EQ(Matching(app.Trace(), "Label::SetShowState(false)").size(), 1u);
  EXPECT_EQ(Matching(app.Trace(), "OnPlayerEndOfClip").size(), 1u);
}

TEST(Clip, ASecondRequestWhileTheFirstOpensClosesItAndOpensTheSecond) {
  AppRun app({.res = ClipResources(), .duration = 3});
  // Both touches go in within one input callback, which leaves no gap for the first clip's opened
  // event to arrive between them.
  app.Input(kTouchAt, [](osp::runtime::HostEvents& e) {
    using osp::runtime::TouchPhase;
    e.OnTouch(TouchPhase::Down, 60, 100);  // the horn's clip starts to open
    e.OnTouch(TouchPhase::Up, 60, 100);
    e.OnTouch(TouchPhase::Down, 190, 120);  // the neck's, before the horn's has
    e.OnTouch(TouchPhase::Up, 190, 120);
  });
  bool neckShown = false;
  app.At(kTouchAt + 0.5, [&] { neckShown = HasClipColour(app.Host().ShownImage().Pixel(200, 120), AppClipPlan("neck.avi.3GP")); });
  app.Run();
  EXPECT_TRUE(neckShown);
  const auto second = TraceFrom(app, "call Player::OpenFile(\"/Res/240x400/Video/horn.avi.3GP\", true) = 0");
  ASSERT_GE(second.size(), 10u);
  // The list starts at the horn's open call, past the first press, so the press found here is the
  // neck's.
  const auto pressed = Find(second, "event ITouchEventListener::OnTouchPressed");
  ASSERT_GE(pressed, 0);
  // The touch restarts the timer; the clip that was opening is closed, with
  // nothing stopped or hidden.
  EXPECT_THAT(std::vector<std::string>(second.begin() + pressed + 1, second.begin() + pressed + 7),
              ElementsAre("call Timer::Cancel() = 0", "call Timer::Start(10000) = 0", "call Label::GetShowState() = true",
                          "call Label::GetShowState() = true", "call Player::Close() = 0",
                          "call Player::OpenFile(\"/Res/240x400/Video/neck.avi.3GP\", true) = 0"));
  EXPECT_EQ(Matching(app.Trace(), "OnPlayerOpened").size(), 1u) << "the horn's open never reports";
  EXPECT_TRUE(Matching(app.Trace(), "Player::Stop").empty());
}

TEST(Clip, ATouchWhileAClipShowsOnlyRestartsTheTimer) {
  AppRun app({.res = ClipResources(), .duration = 4});
  app.Touch(kTouchAt, 60, 100);
  app.Touch(kTouchAt + 0.5, 190, 120);
  app.Run();
  EXPECT_EQ(Matching(app.Trace(), "Player::OpenFile").size(), 1u);
  EXPECT_EQ(Matching(app.Trace(), "OnPlayerEndOfClip").size(), 1u);
  const auto trace = Untimed(app.Trace());
  // Searching from the opened event skips the press of the first touch.
  const int second = Find(trace, "event ITouchEventListener::OnTouchPressed", Find(trace, "OnPlayerOpened"));
  ASSERT_GE(second, 0);
  // A show state of false means that a clip is covering the picture. The handler goes no further,
  // so the next line is already the release.
  EXPECT_THAT(std::vector<std::string>(trace.begin() + second + 1, trace.begin() + second + 5),
              ElementsAre("call Timer::Cancel() = 0", "call Timer::Start(10000) = 0",
                          "call Label::GetShowState() = false", "event ITouchEventListener::OnTouchReleased(Panel, (190,120), TouchEventInfo)"));
}

// Each way a touch's clip can fail, and what the application then shows.
struct Failure {
  const char* name;
  const char* fault;     // injected, or none
  double touchX, touchY;
  bool broken;           // the clips of BrokenClipResources
  const char* logged;    // a log message that must appear
  bool opened;           // OnPlayerOpened is reported
};

// The `opened` column splits the rows. Where opening itself fails, the log says "Open video
// failed" and no opened event comes. In the others the event does come, even for a file that
// cannot be played, and the failure appears at Play or, for BrokenPartWay, during playback.
const Failure kFailures[] = {
    {"OpenRefused", "Player::OpenFile", 60, 100, false, "Open video failed", false},
    {"OpenReportedFailed", "Player::Opened", 60, 100, false, "Play video failed: E_INVALID_STATE", true},
    {"EmptyFile", nullptr, 60, 100, true, "Play video failed: E_INVALID_STATE", true},
    {"NotAVideo", nullptr, 190, 120, true, "Play video failed: E_INVALID_STATE", true},
    {"PlayFailed", "Player::Play", 60, 100, false, "Play video failed: E_SYSTEM", true},
    {"BrokenPartWay", nullptr, 300, 120, true,
     "OnPlayerErrorOccurred(): ERROR: FormMain::OnPlayerErrorOccurred() error is: PLAYER_ERROR_INVALID_DATA", true},
    {"NoPlayer", "OverlayPanel::GetBackgroundBufferInfo", 60, 100, false, "Open video failed", false},
    {"PlayerNotConstructed", "Player::Construct", 60, 100, false, "Open video failed", false},
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ClipFailures : public ::testing::TestWithParam<Failure> {};

INSTANTIATE_TEST_SUITE_P(Touch, ClipFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClipFailures, TheStillPictureStaysOrComesBack) {
  const Failure& f = GetParam();
  AppRun app({.res = f.broken ? BrokenClipResources() : ClipResources(), .duration = 4.5});
  // Both touches must meet the fault: if the second clip played, it would hide the still picture
  // and break the last check of this test.
  if (f.fault) app.Faults().FailNext(f.fault, E_SYSTEM, 2);
  app.Touch(kTouchAt, static_cast<int>(f.touchX), static_cast<int>(f.touchY));
  app.Touch(kTouchAt + 2, static_cast<int>(f.touchX), static_cast<int>(f.touchY));  // and again: nothing breaks
  bool stillAfter = false;
  // Sampled at 2.9 s, just before the second touch at 3 s, so the picture seen is the outcome of
  // the first failure alone.
  app.At(kTouchAt + 1.9, [&] { stillAfter = ShowsStill(app.Host().ShownImage()); });
  // A clip that fails is no failure of the application, which still ends with 0.
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(stillAfter);
  const auto log = Messages(app.Log());
  // Contains compares whole messages here, so the table must give the full text that follows the "
  // > ".
  EXPECT_THAT(log, ::testing::Contains(f.logged));
  EXPECT_EQ(!Matching(app.Trace(), "OnPlayerOpened").empty(), f.opened);
  // This is the one row whose clip gets as far as playing, so here the picture is hidden and must
  // be restored; in the other rows it must not be hidden at all.
  if (std::string(f.name) == "BrokenPartWay") {
    // Played for a while, then the still picture and the timer again.
    const auto error = TraceFrom(app, "event IPlayerEventListener::OnPlayerErrorOccurred(1)");
    ASSERT_GE(error.size(), 6u);
    // The first line is the error event itself. The five after it are the same calls that follow a
    // normal end of clip.
    EXPECT_THAT(std::vector<std::string>(error.begin() + 1, error.begin() + 6),
                ElementsAre("call Label::SetShowState(true) = 0", "call Form::Draw() = 0", "call Form::Show() = 0",
                            "call Timer::Cancel() = 0", "call Timer::Start(10000) = 0"));
  } else {
    EXPECT_TRUE(Matching(app.Trace(), "Label::SetShowState(false)").empty()) << "the still picture never went";
  }
}

}  // namespace
