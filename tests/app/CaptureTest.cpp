/*
 * Runs the whole application against a simulated microphone and checks how it captures speech:
 * which buffers count as loud, when an utterance ends, and what follows then. Most tests place
 * sound with Hear, run the application for a fixed virtual time, and read the result from its log
 * and its trace of platform calls. Sound and injected faults have to be set up before Run. The
 * later tests make one platform call fail and check how far the application still gets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"
#include "SourceLines.h"

using namespace mimlow::test;
using ::testing::ElementsAre;

namespace {

// One capture buffer's second of sound: all 128, or with one sample set.
struct Second {
  // Samples are unsigned bytes with 128 as silence, so loudness is the distance from 128 to either
  // side.
  int value = 128;
  int index = 0;
};

// The microphone hears these seconds one after another from t = 0, so the
// buffer filled at t = k + 1 holds second k.
void Hear(AppRun& app, const std::vector<Second>& seconds) {
  // A second is 32000 one-byte samples, so second k starts at byte k * 32000, and index must stay
  // below 32000 to fall inside its own second.
  std::vector<std::uint8_t> samples(seconds.size() * 32000, 128);
  for (size_t k = 0; k < seconds.size(); ++k) samples[k * 32000 + static_cast<size_t>(seconds[k].index)] = static_cast<std::uint8_t>(seconds[k].value);
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), samples);
}

const Second kQuiet{};
const Second kLoud{255, 1000};

// The closing quiet second is what ends the utterance: with loud = 2, the buffers filled at 1 s
// and 2 s are loud and the one at 3 s is quiet.
std::vector<Second> Utterance(int loud) {
  std::vector<Second> s(static_cast<size_t>(loud), kLoud);
  s.push_back(kQuiet);
  return s;
}

// When capture stopped, in seconds, or -1.
double StopTime(const AppRun& app) {
  for (const std::string& line : app.Log()) {
    // Log lines begin with their time in seconds, and stod reads just that leading number. The ",
    // 0" picks the record of a stop that succeeded.
    if (line.find("> StopRecording, 0") != std::string::npos) return std::stod(line);
  }
  return -1;
}

}  // namespace

TEST(Capture, LoudAndQuietAreDecidedByEverySample) {
  struct Case {
    int value;
    int index;
    bool loud;
  };
  // The rows pin both edges of the quiet range: 80 and 176 are still quiet, 79 and 177 are loud.
  // One sample is enough, be it the first, the sixth or the last (31999) of the buffer.
  const Case cases[] = {{80, 0, false},    {176, 0, false}, {79, 0, true},  {177, 0, true},    {0, 5, true},
                        {255, 5, true},    {128, 0, false}, {79, 31999, true}, {200, 31999, true}, {100, 31999, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " at " << c.index);
    AppRun app({.duration = 4});
    Hear(app, {Second{c.value, c.index}, kQuiet, kQuiet});
    app.Run();
    // A loud first second starts an utterance, which the quiet second ends.
    EXPECT_EQ(StopTime(app), c.loud ? 2.0 : -1.0);
  }
}

TEST(Capture, AnUtteranceEndsWithItsFirstQuietBufferOrAfterNineteen) {
  struct Case {
    int loudSeconds;
    double stopAt;
  };
  // With 18 loud seconds the quiet buffer is the nineteenth and ends the utterance at 19 s. With
  // 19 or 25 the nineteenth buffer is itself loud, and the limit stops capture at the same moment.
  for (const Case c : {Case{1, 2.0}, Case{2, 3.0}, Case{18, 19.0}, Case{19, 19.0}, Case{25, 19.0}}) {
    SCOPED_TRACE(c.loudSeconds);
    AppRun app({.duration = 27});
    Hear(app, Utterance(c.loudSeconds));
    app.Run();
    EXPECT_EQ(StopTime(app), c.stopAt);
  }
}

TEST(Capture, TheEndOfAnUtteranceStopsCaptureQueuesTheOtherBufferAndAsksForTheTalkingClip) {
  AppRun app({.duration = 4});
  Hear(app, Utterance(2));
  app.Run();
  std::vector<std::string> atEnd;
  // Two loud seconds put the end at 3 s. Untimed drops the times once the lines of that moment are
  // picked, so that the texts compare exactly.
  for (const std::string& line : Untimed(Matching(app.Trace(), "3.000 "))) {
    if (line.find("AudioIn") != std::string::npos) atEnd.push_back(line);
  }
  EXPECT_THAT(atEnd, ElementsAre("event IAudioInEventListener::OnAudioInBufferIsFilled(ByteBuffer(0,32000,32000))",
                                 "call AudioIn::Stop() = 0", "call AudioIn::AddBuffer(ByteBuffer(0,32000,32000)) = 0"))
      << "the other buffer goes to the device just stopped";
  const auto log = Untimed(Matching(app.Log(), "3.000 "));
  const int stop = Find(log, "> StopRecording, 0");
  ASSERT_GE(stop, 0);
  // Both searches start at the stop record, so closing the old clip and opening the new one must
  // each come after it.
  EXPECT_GT(Find(log, AppRecord("void FormMain::CloseVideo()", "video/Video.cpp", "closeVideo()"), stop), stop);
  EXPECT_GT(Find(log, AppRecord("void FormMain::OpenVideo(Osp::Base::String)", "video/Video.cpp", "openVideo()"), stop),
            stop);
  EXPECT_TRUE(Matching(app.Trace(), "4.000 event IAudioInEventListener").empty()) << "capture is stopped";
}

TEST(Capture, QuietBuffersWhileListeningOnlyMoveToTheOtherBuffer) {
  // Buffers fill at 1, 2, 3, 4 and 5 s; the extra half second keeps the fifth clear of the end of
  // the run.
  AppRun app({.duration = 5.5});
  app.Run();
  const auto fills = Matching(app.Trace(), "OnAudioInBufferIsFilled");
  EXPECT_EQ(fills.size(), 5u);
  EXPECT_EQ(Matching(app.Trace(), "AudioIn::AddBuffer").size(), 6u) << "one at the start, one per filled buffer";
  EXPECT_TRUE(Matching(app.Trace(), "AudioIn::Stop").empty());
  EXPECT_EQ(StopTime(app), -1);
}

TEST(Capture, BackgroundWhileListeningStopsCapture) {
  AppRun app({.duration = 5});
  // Without the change at 1.5 s, further buffers would fill from 2 s on.
  app.Input(1.5, [](osp::runtime::HostEvents& h) { h.OnBackground(); });
  app.Run();
  EXPECT_EQ(Matching(app.Trace(), "OnAudioInBufferIsFilled").size(), 1u) << "only the buffer filled before";
}

TEST(Capture, InitAudioFailuresAreLoggedAndTheApplicationRunsOn) {
  struct Case {
    const char* operation;
    int skip;
    const char* message;
    bool captures;
  };
  const Case cases[] = {
      {"ByteBuffer::Construct", 0, "[Error] __byteBuffer[0].Construct failed..", false},
      {"ByteBuffer::Construct", 1, "[Error] __byteBuffer[1].Construct failed..", false},
      {"AudioIn::Construct", 0, "[Error] __pAudioIn->Construct failed..", false},
      {"AudioOut::Construct", 0, "[Error] __pAudioOut->Construct failed", true},
      {"ByteBuffer::Construct", 2, "[Error] __byteBufferOut.Construct failed..", true},
      {"ByteBuffer::Construct", 3, "[Error] __byteBufferPlay.Construct failed..", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AppRun app({.duration = 6});
    // The last argument lets that many calls succeed first: skip 0 and 1 hit the two capture
    // buffers, 2 and 3 the output and play buffers. Capture needs just its own two buffers and its
    // device, which is why the last three rows still capture.
    app.Faults().FailNext(c.operation, E_OUT_OF_MEMORY, 1, c.skip);
    Hear(app, Utterance(2));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_GE(Find(app.Log(), c.message), 0);
    EXPECT_EQ(Find(app.Log(), "Created successfully"), -1);
    EXPECT_EQ(!Matching(app.Trace(), "OnAudioInBufferIsFilled").empty(), c.captures);
  }
}

TEST(Capture, WithoutACaptureDeviceStartRecordingCallsNothing) {
  AppRun app({.duration = 3});
  app.Faults().FailNext("ByteBuffer::Construct", E_OUT_OF_MEMORY);
  app.Input(1.5, [](osp::runtime::HostEvents& h) { h.OnBackground(); });
  app.Input(2.0, [](osp::runtime::HostEvents& h) { h.OnForeground(); });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(Matching(app.Trace(), "AudioIn::").empty());
  // One record is from the launch and one from the return to the foreground.
  EXPECT_EQ(Matching(app.Log(), "> StartRecording").size(), 2u);
}

TEST(Capture, StartRecordingFailuresStopWhereTheyHappen) {
  struct Case {
    const char* operation;
    const char* message;
    const char* notCalled;
  };
  // The rows follow the order of the start sequence, and notCalled is the step after the failing
  // one. The number in the messages is E_FAILURE, 0x80000001, printed as signed.
  const Case cases[] = {
      {"AudioIn::Prepare", "> [Error] __pAudioIn->Prepare failed..-2147483647 ", "AudioIn::AddBuffer"},
      {"AudioIn::AddBuffer", "> [Error] __pAudioIn->AddBuffer failed..-2147483647 ", "AudioIn::Start"},
      {"AudioIn::Start", "> [Error][E_FAILURE][1] __pAudioIn->Start failed", "OnAudioInBufferIsFilled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    AppRun app({.duration = 3});
    app.Faults().FailNext(c.operation, E_FAILURE);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_GE(Find(app.Log(), c.message), 0);
    EXPECT_TRUE(Matching(app.Trace(), c.notCalled).empty());
  }
}

TEST(Capture, AFailedRequeueIsLoggedAndNoFurtherBufferArrives) {
  AppRun app({.duration = 5});
  // The first AddBuffer, made at the start, succeeds; the second, made as the first buffer
  // arrives, fails. The device is then left without a buffer to fill.
  app.Faults().FailNext("AudioIn::AddBuffer", E_FAILURE, 1, 1);
  app.Run();
  EXPECT_EQ(Matching(Matching(app.Log(), "FormMain::OnAudioInBufferIsFilled(Osp::Base::ByteBuffer*)"),
                     "> [Error] __pAudioIn->AddBuffer failed..-2147483647 ")
                .size(),
            1u);
  EXPECT_EQ(Matching(app.Trace(), "OnAudioInBufferIsFilled").size(), 1u);
}

TEST(Capture, BuffersArrivingWhileTalkPendingOrReplayingAreNotStored) {
  // If stopping capture fails when the utterance ends, buffers keep coming:
  // while the talking clip is pending each still queues the other buffer;
  // once the replay runs none does, so capture starves.
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 8});
  app.Faults().FailNext("AudioIn::Stop", E_FAILURE);
  // The utterance is the first two seconds. The loud ones after it would show up as further writes
  // in the replay if they were stored.
  Hear(app, {kLoud, kQuiet, kLoud, kLoud, kLoud});
  app.Run();
  const auto trace = Untimed(app.Trace());
  const int end = Find(trace, "call AudioIn::Stop() = " + std::to_string(E_FAILURE));
  ASSERT_GE(end, 0);
  const int replay = Find(trace, "call AudioOut::Start() = 0", end);
  ASSERT_GT(replay, end);
  const int fillAfter = Find(trace, "event IAudioInEventListener::OnAudioInBufferIsFilled", replay);
  ASSERT_GT(fillAfter, replay) << "a buffer filled during the replay";
  // rfind at position 0 tests the start of the line: the trace line right after the fill must not
  // be a requeue.
  EXPECT_NE(trace[static_cast<size_t>(fillAfter) + 1].rfind("call AudioIn::AddBuffer", 0), 0u) << "and none queued";
  EXPECT_EQ(Matching(trace, "AudioOut::WriteBuffer").size(), 2u) << "only the utterance's two buffers replay";
}
