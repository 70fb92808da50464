// The mimic cycle from end to end: an utterance is captured, the talking clip
// opens, the utterance is replayed through the speaker, listening resumes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"
#include "av/AudioFileDecoder.h"
#include "ui/ControlInternals.h"

using namespace mimlow::test;

namespace {

// Sound in which every sample can be traced back: loud seconds count through
// the byte values, quiet ones stay within 129..176. Neither holds 128, so
// silence on the speaker is never mistaken for a replayed sample.
std::vector<std::uint8_t> Sound(int loud, int quiet) {
  std::vector<std::uint8_t> s;
  for (int k = 0; k < loud; ++k) {
    for (int i = 0; i < 32000; ++i) {
      const int v = (i + 37 * k) % 256;
      s.push_back(static_cast<std::uint8_t>(v == 128 ? 127 : v));
    }
  }
  for (int k = 0; k < quiet; ++k) {
    for (int i = 0; i < 32000; ++i) s.push_back(static_cast<std::uint8_t>(129 + (i + k) % 48));
  }
  return s;
}

// The speaker's samples as the bytes they were made from.
std::vector<std::uint8_t> AsBytes(const std::vector<std::int16_t>& samples, size_t from, size_t count) {
  std::vector<std::uint8_t> bytes;
  for (size_t i = from; i < from + count && i < samples.size(); ++i) {
    bytes.push_back(static_cast<std::uint8_t>((samples[i] >> 8) + 128));
  }
  return bytes;
}

size_t FirstSound(const std::vector<std::int16_t>& samples, size_t from = 0) {
  for (size_t i = from; i < samples.size(); ++i) {
    if (samples[i] != 0) return i;
  }
  return samples.size();
}

}  // namespace

TEST(Replay, AnUtteranceOfKBuffersComesBackWholeGapFreeAndOneAndAHalfTimesFaster) {
  for (const int k : {2, 19}) {
    SCOPED_TRACE(k);
    AppRun app({.duration = k + 2.0 * k / 3 + 3});
    // k - 1 loud seconds and the quiet one that ends the utterance; for 19,
    // loud sound goes on and the store is full after its 19th second.
    const std::vector<std::uint8_t> heard = k == 19 ? Sound(25, 1) : Sound(k - 1, 1);
    app.Host().GetMicrophone().Place(osp::runtime::Time(0), heard);
    ASSERT_EQ(app.Run(), 0);

    const auto& speaker = app.Host().SpeakerSamples();
    const size_t start = FirstSound(speaker);
    ASSERT_LT(start, speaker.size()) << "nothing was replayed";
    const size_t length = static_cast<size_t>(k) * 32000;
    const std::vector<std::uint8_t> expected(heard.begin(), heard.begin() + static_cast<long>(length));
    EXPECT_TRUE(AsBytes(speaker, start, length) == expected) << "every captured byte, in order, nothing between chunks";
    EXPECT_EQ(FirstSound(speaker, start + length), speaker.size()) << "and nothing after";
    // Replayed at 48000 a second: 2k/3 seconds, starting when the utterance ended.
    EXPECT_NEAR(static_cast<double>(start) / 48000, k, 0.05);
    EXPECT_EQ(Matching(app.Trace(), "AudioOut::WriteBuffer(ByteBuffer(32000,32000,32000)) = 0").size(),
              static_cast<size_t>(k));
  }
}

TEST(Replay, TheReplayIsUnderWayBeforeTheClipIsToldToLoopAndStart) {
  AppRun app({.duration = 6});
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), Sound(1, 1));
  app.Run();
  const auto trace = Untimed(app.Trace());
  const int opened = Find(trace, "event IPlayerEventListener::OnPlayerOpened(");
  ASSERT_GE(opened, 0);
  const int prepare = Find(trace, "call AudioOut::Prepare(1, 1, 48000) = 0", opened);
  const int write = Find(trace, "call AudioOut::WriteBuffer(", opened);
  const int start = Find(trace, "call AudioOut::Start() = 0", opened);
  const int loop = Find(trace, "call Player::SetLooping(true)", opened);
  const int play = Find(trace, "call Player::Play()", opened);
  EXPECT_LT(opened, prepare);
  EXPECT_LT(prepare, write);
  EXPECT_LT(write, start);
  EXPECT_LT(start, loop);
  EXPECT_LT(loop, play);
}

TEST(Replay, TheEndOfAReplayStopsPlaybackListensAgainAndStopsTheClip) {
  AppRun app({.duration = 8});
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), Sound(1, 1));
  app.Run();
  const auto log = Untimed(app.Log());
  const int stopPlayBack = Find(log, "> StopPlayBack");
  ASSERT_GE(stopPlayBack, 0);
  const int startRecording = Find(log, "> StartRecording", stopPlayBack);
  const int stopVideo = Find(log, "> stopVideo()", stopPlayBack);
  EXPECT_LT(stopPlayBack, startRecording);
  EXPECT_LT(startRecording, stopVideo);
  const auto trace = Untimed(app.Trace());
  const int stop = Find(trace, "call AudioOut::Stop() = 0");
  EXPECT_EQ(trace[static_cast<size_t>(stop) + 1], "call AudioOut::Reset() = 0");
  EXPECT_EQ(trace[static_cast<size_t>(stop) + 2], "call AudioOut::Unprepare() = 0");
  // Listening again: the capture device is prepared afresh with the first
  // buffer, the still picture is back and the inactivity timer runs.
  EXPECT_GT(Find(trace, "call AudioIn::Prepare(0, 1, 1, 32000) = 0", stop), stop);
  EXPECT_GT(Find(trace, "call Label::SetShowState(true) = 0", stop), stop);
  EXPECT_GT(Find(trace, "call Timer::Start(10000) = 0", stop), stop);
  EXPECT_GT(Find(trace, "event IAudioInEventListener::OnAudioInBufferIsFilled", stop), stop);
}

TEST(Replay, ANewUtteranceAfterAReplayMayAgainHoldNineteenBuffers) {
  AppRun app({.duration = 50});
  auto first = Sound(1, 1);  // an utterance of 2, replayed from t = 2 to about 3.4
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), first);
  app.Host().GetMicrophone().Place(Seconds(5), Sound(25, 1));
  app.Run();
  EXPECT_EQ(Matching(app.Trace(), "AudioOut::WriteBuffer").size(), 2u + 19u);
}

TEST(Replay, TheBackgroundEndsAReplayWhereItIsAndTheForegroundListensAfresh) {
  AppRun app({.duration = 16});
  const auto heard = Sound(8, 1);  // 9 buffers, replayed from t = 9 for 6 s
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), heard);
  app.Input(10.5, [](osp::runtime::HostEvents& h) { h.OnBackground(); });
  app.Input(12.5, [](osp::runtime::HostEvents& h) { h.OnForeground(); });
  bool labelShownInBackground = false;
  app.At(11, [&] { labelShownInBackground = AppRun::CurrentForm()->GetControl(1)->GetControlInternals().shown; });
  app.Run();
  EXPECT_TRUE(labelShownInBackground) << "the clip was stopped, the still picture shown";
  const auto& speaker = app.Host().SpeakerSamples();
  const size_t start = FirstSound(speaker);
  // Heard up to the background, and what the output held then; no more.
  const size_t played = static_cast<size_t>(10.5 * 48000) - start;
  EXPECT_EQ(FirstSound(speaker, static_cast<size_t>(10.6 * 48000)), speaker.size()) << "the rest was played";
  const std::vector<std::uint8_t> expected(heard.begin(), heard.begin() + static_cast<long>(played));
  EXPECT_TRUE(AsBytes(speaker, start, played) == expected);
  EXPECT_EQ(Matching(app.Trace(), "AudioOut::WriteBuffer").size(), 3u);
  EXPECT_GE(Find(app.Trace(), "12.500 call AudioIn::Start() = 0"), 0) << "listening again";
}

TEST(Replay, AFailedPrepareOrStartLeavesTheCycleWaitingForTheForeground) {
  struct Case {
    const char* operation;
    const char* message;
    size_t writes;
  };
  for (const Case c : {Case{"AudioOut::Prepare", "> [Error] __pAudioOut->Prepare failed", 0},
                       Case{"AudioOut::Start", "> [Error] m_AudioOut.Start failed : -2147483647", 1}}) {
    SCOPED_TRACE(c.operation);
    AppRun app({.duration = 12});
    app.Faults().FailNext(c.operation, E_FAILURE);
    app.Host().GetMicrophone().Place(osp::runtime::Time(0), Sound(1, 1));
    app.Input(8.5, [](osp::runtime::HostEvents& h) { h.OnForeground(); });
    app.Run();
    EXPECT_GE(Find(app.Log(), c.message), 0);
    EXPECT_EQ(Matching(app.Trace(), "AudioOut::WriteBuffer").size(), c.writes);
    EXPECT_TRUE(Matching(app.Trace(), "OnAudioOutBufferEndReached").empty()) << "no chunk-end follows";
    // The clip still loops and shows.
    EXPECT_GE(Find(app.Trace(), "call Player::SetLooping(true) = 0"), 0);
    // Capture stays stopped until the foreground event brings listening back.
    for (const std::string& line : Matching(app.Trace(), "OnAudioInBufferIsFilled")) {
      const double t = std::stod(line);
      EXPECT_TRUE(t <= 2.0 || t > 8.5) << line;
    }
    EXPECT_FALSE(Matching(app.Trace(), "9.500 event IAudioInEventListener::OnAudioInBufferIsFilled").empty());
  }
}

TEST(Replay, TheSampleSentenceComesBackRaisedWhileTheTalkingClipLoops) {
  std::string error;
  auto sentence = osp::av::DecodeAudioFileU8Mono(MIMLOW_SOURCE_DIR "/samples/sentence.wav", 32000, error);
  ASSERT_TRUE(sentence) << error;
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 14});
  app.Host().GetMicrophone().Place(Seconds(1), *sentence);
  bool clipShown = false, stillBack = false;
  // The utterance ends within a few seconds of the sentence; the replay and
  // the talking clip follow.
  for (double t = 2; t < 13; t += 0.25) {
    app.At(t, [&] {
      const bool labelShown = AppRun::CurrentForm()->GetControl(1)->GetControlInternals().shown;
      if (!labelShown) clipShown = true;
      if (clipShown && labelShown) stillBack = true;
    });
  }
  app.Run();
  EXPECT_TRUE(clipShown);
  EXPECT_TRUE(stillBack);
  const auto trace = Untimed(app.Trace());
  EXPECT_GE(Find(trace, "call Player::OpenFile(\"/Res/240x400/Video/talking.avi.3GP\", true) = 0"), 0);
  EXPECT_GE(Find(trace, "call Player::SetLooping(true) = 0"), 0);
  // Every chunk went out and came back, and listening resumed afterwards.
  const size_t writes = Matching(trace, "AudioOut::WriteBuffer").size();
  EXPECT_GE(writes, 3u);
  EXPECT_EQ(Matching(trace, "OnAudioOutBufferEndReached").size(), writes) << "the last one finds the store empty";
  const int stop = Find(trace, "call AudioOut::Unprepare() = 0");
  EXPECT_GT(Find(trace, "event IAudioInEventListener::OnAudioInBufferIsFilled", stop), stop);
  // The speaker plays the captured seconds from the moment the replay
  // starts, at 48000 a second: the utterance began `writes` seconds before
  // capture stopped, one second into the microphone's sentence or later.
  const double captureStopped = std::stod(Matching(app.Trace(), "call AudioIn::Stop() = 0")[0]);
  const double replayStarted = std::stod(Matching(app.Trace(), "call AudioOut::Start() = 0")[0]);
  const auto firstSecond = static_cast<long>(std::lround(captureStopped)) - static_cast<long>(writes) - 1;
  ASSERT_GE(firstSecond, 0);
  std::vector<std::uint8_t> captured(writes * 32000, 128);
  for (size_t i = 0; i < captured.size(); ++i) {
    const size_t at = static_cast<size_t>(firstSecond) * 32000 + i;
    if (at < sentence->size()) captured[i] = (*sentence)[at];
  }
  const auto played = AsBytes(app.Host().SpeakerSamples(), static_cast<size_t>(std::lround(replayStarted * 48000)),
                              captured.size());
  EXPECT_TRUE(played == captured) << "the captured sound, byte for byte";
}

TEST(Replay, AClipEndingDuringAReplayChangesNothing) {
  // The talking clip fails to start, so the replay runs with the still
  // picture; a touch then plays the horn clip once, and its end is ignored
  // until the replay ends.
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 16});
  app.Faults().FailNext("Player::Play", E_FAILURE);
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), Sound(8, 1));  // replayed from t = 9 for 6 s
  app.Touch(9.5, 70, 120);
  bool hiddenAfterEnd = false;
  app.At(14, [&] { hiddenAfterEnd = !AppRun::CurrentForm()->GetControl(1)->GetControlInternals().shown; });
  app.Run();
  const auto trace = Untimed(app.Trace());
  EXPECT_GE(Find(app.Log(), "> Play video failed: E_FAILURE"), 0);
  const int horn = Find(trace, "call Player::OpenFile(\"/Res/240x400/Video/horn.avi.3GP\", true) = 0");
  ASSERT_GE(horn, 0);
  EXPECT_GT(Find(trace, "call Player::SetLooping(false) = 0", horn), horn) << "opened while replaying: played once";
  const int end = Find(trace, "event IPlayerEventListener::OnPlayerEndOfClip()", horn);
  ASSERT_GT(end, horn);
  EXPECT_LT(std::stod(Matching(app.Trace(), "OnPlayerEndOfClip")[0]), 14.0);
  EXPECT_TRUE(hiddenAfterEnd) << "the clip stays on screen until the replay ends";
  EXPECT_GT(Find(Untimed(app.Log()), "> stopVideo()"), 0);
}

TEST(Replay, AnUtteranceEndingWhileAClipShowsStopsItFirst) {
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 5});
  app.Touch(0.5, 70, 120);  // the horn clip shows from 0.5 for about 2.5 s
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), Sound(1, 1));  // the utterance ends at t = 2
  app.Run();
  std::vector<std::string> atEnd;
  for (const std::string& line : Untimed(Matching(app.Trace(), "2.000 call "))) {
    if (line.find("GetShowState") == std::string::npos && line.find("AudioIn") == std::string::npos) atEnd.push_back(line);
  }
  ASSERT_GE(atEnd.size(), 8u);
  EXPECT_EQ(atEnd[0], "call Player::GetState() = 6");
  EXPECT_EQ(atEnd[1], "call Player::Stop() = 0");
  EXPECT_EQ(atEnd[2], "call Label::SetShowState(true) = 0");
  EXPECT_EQ(atEnd[3], "call Form::Draw() = 0");
  EXPECT_EQ(atEnd[4], "call Form::Show() = 0");
  EXPECT_EQ(atEnd[5], "call Timer::Cancel() = 0");
  EXPECT_EQ(atEnd[6], "call Timer::Start(10000) = 0");
  EXPECT_EQ(atEnd[7], "call Player::Close() = 0");
  EXPECT_EQ(atEnd[8], "call Player::OpenFile(\"/Res/240x400/Video/talking.avi.3GP\", true) = 0");
}

TEST(Replay, ListeningResumesAndTheClipStopsOnlyOnceTheLastReplayedSampleHasPlayed) {
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 8});
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), Sound(2, 1));
  app.Run();
  const auto& speaker = app.Host().SpeakerSamples();
  size_t last = speaker.size();
  while (last > 0 && speaker[last - 1] == 0) --last;
  ASSERT_GT(last, 0u);
  const double lastHeard = static_cast<double>(last) / 48000;
  const int stop = Find(app.Trace(), "call AudioOut::Stop() = 0");
  ASSERT_GE(stop, 0);
  const auto trace = app.Trace();
  // To the trace's millisecond.
  for (const char* call : {"call AudioIn::Start() = 0", "call Player::Stop() = 0"}) {
    const int at = Find(trace, call, stop);
    ASSERT_GE(at, 0) << call;
    EXPECT_GE(std::stod(trace[static_cast<size_t>(at)]), lastHeard - 0.001) << call;
  }
}

TEST(Replay, WithTheSpeakerHeardThroughTheRoomOneUtteranceGivesOneReplay) {
  std::string error;
  auto sentence = osp::av::DecodeAudioFileU8Mono(MIMLOW_SOURCE_DIR "/samples/sentence.wav", 32000, error);
  ASSERT_TRUE(sentence) << error;
  struct Outcome {
    size_t replays;
    std::vector<std::int16_t> speaker;
  };
  // One session at a time: each run ends before the next begins. The real
  // clips, whose sound comes back too, and long enough for an idle clip
  // heard back as an utterance to have been replayed.
  auto run = [&](std::optional<mimlow::headless::EchoSettings> echo) {
    AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 40, .echo = echo});
    app.Host().GetMicrophone().Place(Seconds(1), *sentence);
    app.Run();
    return Outcome{Matching(app.Trace(), "call AudioOut::Prepare(").size(), app.Host().SpeakerSamples()};
  };
  const Outcome quiet = run(std::nullopt);
  ASSERT_EQ(quiet.replays, 1u);
  for (const auto& [gain, delay] : {std::pair{0.5, 20}, std::pair{1.0, 50}, std::pair{2.0, 10}}) {
    SCOPED_TRACE(std::to_string(gain) + ":" + std::to_string(delay));
    const Outcome echoed = run(mimlow::headless::EchoSettings{gain, std::chrono::milliseconds(delay)});
    EXPECT_EQ(echoed.replays, 1u) << "the cow took its own voice for an utterance";
    EXPECT_TRUE(echoed.speaker == quiet.speaker) << "the replay changed";
  }
}
