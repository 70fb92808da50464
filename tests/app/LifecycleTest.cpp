/*
 * Drives the application through simulated host events and checks its exact reaction, as lines of
 * text in a trace and a log. Inputs and probes are registered on an AppRun with their times first;
 * Run then plays the session, and the results are read afterwards. Tests of a single moment go
 * through ReactionTo, which keeps just the lines stamped 1.500, while tests spanning several
 * moments drive an AppRun themselves. Each session starts from a new AppRun, so no state passes
 * from one test to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"

using namespace mimlow::test;
using osp::runtime::HostEvents;
using ::testing::ElementsAre;

namespace {

using Event = void (HostEvents::*)();

// What the application did in answer to `event` at t = 1.5 (between two filled capture buffers): the trace and log
// lines at that time, the event lines apart, so that an event never delivered does not pass for one ignored.
struct Reaction {
  // Lines keep their leading "event " but lose the time stamp.
  std::vector<std::string> events;
  std::vector<std::string> trace;
  std::vector<std::string> log;
};

// Events given together all get time 1.5, so a list of two tests what happens when they fall at
// the same instant.
Reaction ReactionTo(std::vector<Event> events) {
  AppRun app({.duration = 2});
  // The member pointer is captured by value because the lambda runs inside Run, when the loop
  // variable is gone.
  for (Event e : events) app.Input(1.5, [e](HostEvents& h) { (h.*e)(); });
  app.Run();
  Reaction r;
  for (const std::string& line : app.Trace()) {
    // "1.500 " is six characters long, which is why substr(6) below leaves just the text after the
    // stamp.
    if (!line.starts_with("1.500 ")) continue;
    (line.find(" event ") == std::string::npos ? r.trace : r.events).push_back(line.substr(6));
  }
  for (const std::string& line : app.Log()) {
    if (line.starts_with("1.500 ")) r.log.push_back(line.substr(line.find(" > ") + 3));
  }
  return r;
}

// The calls that lead to the current form. They open the expected trace of both the background and
// the foreground event, ahead of the calls specific to each.
std::vector<std::string> FormLookup() {
  return {"call Application::GetAppFrame() = AppFrame", "call AppFrame::GetFrame() = Frame",
          "call Frame::GetCurrentForm() = Form"};
}

// Takes `a` by value, so appending to it leaves the caller's list alone.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(Lifecycle, BackgroundWhileListeningCancelsTheTimerAndStopsCapture) {
  const Reaction r = ReactionTo({&HostEvents::OnBackground});
  // A clip playing then would be stopped too: the label says whether one
  // shows, and the player whether one is still opening.
  EXPECT_EQ(r.trace, Join(FormLookup(), {"call Timer::Cancel() = 0", "call AudioIn::Stop() = 0",
                                         "call Label::GetShowState() = true", "call Player::GetState() = 0"}));
  EXPECT_THAT(r.log, ElementsAre("StopRecording, 0"));
}

TEST(Lifecycle, ForegroundShowsTheStillPictureRestartsTheTimerAndLeavesRunningCaptureAlone) {
  const Reaction r = ReactionTo({&HostEvents::OnForeground});
  // Capture is already running: it goes on as it is, and nothing fails.
  EXPECT_EQ(r.trace, Join(FormLookup(), {"call Label::SetShowState(true) = 0", "call Form::Draw() = 0",
                                         "call Form::Show() = 0", "call Timer::Cancel() = 0",
                                         "call Timer::Start(10000) = 0", "call AudioIn::GetState() = 2",
                                         "call AudioIn::GetState() = 2"}));
  EXPECT_EQ(r.log, std::vector<std::string>{"StartRecording"});
}

TEST(Lifecycle, ForegroundAfterBackgroundStartsCaptureAgainWithTheFirstBuffer) {
  AppRun app({.duration = 4});
  app.Input(1.5, [](HostEvents& h) { h.OnBackground(); });
  app.Input(2.5, [](HostEvents& h) { h.OnForeground(); });
  app.Run();
  // The position itself is unused; it serves to show below that the foreground event was
  // delivered.
  const int back = Find(app.Trace(), "event Application::OnForeground()");
  std::vector<std::string> after;
  for (const std::string& line : app.Trace()) {
    if (line.starts_with("2.500 call AudioIn::")) after.push_back(line.substr(6));
  }
  // State 3 is what the stopped device reports, against 2 while it runs. It is therefore
  // unprepared, prepared and given a buffer before Start.
  EXPECT_EQ(after, (std::vector<std::string>{"call AudioIn::GetState() = 3", "call AudioIn::GetState() = 3",
                                             "call AudioIn::Unprepare() = 0",
                                             "call AudioIn::Prepare(0, 1, 1, 32000) = 0",
                                             "call AudioIn::AddBuffer(ByteBuffer(0,32000,32000)) = 0",
                                             "call AudioIn::Start() = 0"}));
  EXPECT_GE(back, 0);
  // Nothing is filled while stopped; a full second after the restart is.
  EXPECT_TRUE(Matching(app.Trace(), "2.000 event IAudioInEventListener").empty());
  // A buffer holds 32000 bytes and capture runs at 32000 a second, so a restart at 2.5 fills the
  // first one at 3.5.
  EXPECT_EQ(Matching(app.Trace(), "3.500 event IAudioInEventListener::OnAudioInBufferIsFilled").size(), 1u);
}

TEST(Lifecycle, ScreenEventsHaveExactlyTheEffectOfLifecycleEvents) {
  // Only the reactions are compared: the event lines carry the differing event names.
  EXPECT_EQ(ReactionTo({&HostEvents::OnScreenOff}).trace, ReactionTo({&HostEvents::OnBackground}).trace);
  EXPECT_EQ(ReactionTo({&HostEvents::OnScreenOff}).log, ReactionTo({&HostEvents::OnBackground}).log);
  EXPECT_EQ(ReactionTo({&HostEvents::OnScreenOn}).trace, ReactionTo({&HostEvents::OnForeground}).trace);
}

TEST(Lifecycle, EventsAreNotMerged) {
  const Reaction twice = ReactionTo({&HostEvents::OnBackground, &HostEvents::OnScreenOff});
  // The second stop is logged too, although the first has already stopped capture.
  EXPECT_THAT(twice.log, ElementsAre("StopRecording, 0", "StopRecording, 0"));
  const Reaction both = ReactionTo({&HostEvents::OnForeground, &HostEvents::OnScreenOn});
  EXPECT_EQ(Matching(both.log, "StartRecording").size(), 2u);
}

TEST(Lifecycle, LowMemoryChangesNothing) {
  const Reaction r = ReactionTo({&HostEvents::OnLowMemory});
  EXPECT_THAT(r.events, ElementsAre("event Application::OnLowMemory()"));
  EXPECT_TRUE(r.trace.empty());
  EXPECT_TRUE(r.log.empty());
}

TEST(Lifecycle, TheScreenIsBlackWhileOffAndComesBack) {
  AppRun app({.duration = 3});
  app.Input(1, [](HostEvents& h) { h.OnScreenOff(); });
  app.Input(2, [](HostEvents& h) { h.OnScreenOn(); });
  // Starting values that fail the checks below, so a probe that did not run cannot pass: 1 is not
  // 0, and 0 lies outside 192..208.
  std::uint8_t off = 1, on = 0;
  app.At(1.5, [&] { off = app.Host().ShownImage().Pixel(300, 120)[2]; });
  app.At(2.5, [&] { on = app.Host().ShownImage().Pixel(300, 120)[2]; });
  app.Run();
  EXPECT_EQ(off, 0);
  EXPECT_NEAR(on, 200, 8);
}

TEST(Lifecycle, TerminationStopsNothing) {
  AppRun app({.duration = 1});
  app.Run();
  const auto trace = Untimed(app.Trace());
  const int terminating = Find(trace, "event Application::OnAppTerminating(AppRegistry, false)");
  // Must hold before the index is used to form an iterator.
  ASSERT_GE(terminating, 0);
  // The whole rest of the trace is compared, so a stop, cancel or close call made after the
  // terminating event would show up as an extra line.
  EXPECT_EQ(std::vector<std::string>(trace.begin() + terminating + 1, trace.end()),
            std::vector<std::string>{"call Application::Execute(factory, IList(1), 1) = 0"});
}
