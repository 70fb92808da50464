// Devices that go away while in use and come back: the application hears of
// it through the interrupted and released callbacks, and goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"

using namespace mimlow::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// `loud` seconds of loud sound and one quiet second, which ends the utterance.
std::vector<std::uint8_t> Utterance(int loud) {
  std::vector<std::uint8_t> sound(static_cast<std::size_t>(loud) * 32000, 250);
  sound.insert(sound.end(), 32000, 130);
  return sound;
}

double TimeOf(const std::string& line) { return std::stod(line.substr(0, line.find(' '))); }

// The time of the first trace line containing `part` at or after `from`.
double FirstAt(const std::vector<std::string>& trace, const std::string& part, int from = 0) {
  const int at = Find(trace, part, from);
  EXPECT_GE(at, 0) << "no trace line with " << part;
  return at < 0 ? -1 : TimeOf(trace[static_cast<std::size_t>(at)]);
}

mimlow::DeviceOutage Outage(double lost, double back) { return mimlow::DeviceOutage::FromSeconds(lost, back); }

}  // namespace

// The utterance ends at 4 s and its four seconds replay from then until about
// 6.7 s; the speaker goes at 5 s, in the middle.
TEST(DeviceLoss, ASpeakerLostMidReplayLetsTheReplayEndAndListeningResume) {
  AppRun app({.duration = 14, .speakerOutage = Outage(5, 9)});
  app.Host().GetMicrophone().Place(Seconds(0), Utterance(3));
  // A second utterance once the speaker is back: it is heard again.
  app.Host().GetMicrophone().Place(Seconds(9.5), Utterance(1));
  ASSERT_EQ(app.Run(), 0);

  const auto trace = app.Trace();
  const double replay = FirstAt(trace, "call AudioOut::Start()");
  const double interrupted = FirstAt(trace, "event IAudioOutEventListener::OnAudioOutInterrupted(AudioOut)");
  EXPECT_NEAR(interrupted, 5.0, 0.01);
  // The rest of the replay plays into nothing at the speaker's pace, so it
  // ends when it would have and capture starts again.
  const int end = Find(trace, "call AudioOut::Unprepare() = 0");
  ASSERT_GE(end, 0) << "the replay never ended";
  EXPECT_NEAR(TimeOf(trace[static_cast<std::size_t>(end)]) - replay, 4 * 2.0 / 3, 0.2);
  EXPECT_GE(Find(trace, "call AudioIn::Start() = 0", end), 0) << "listening resumed";
  EXPECT_NEAR(FirstAt(trace, "event IAudioOutEventListener::OnAudioOutReleased(AudioOut)"), 9.0, 0.01);
  EXPECT_THAT(app.Log(), Contains(HasSubstr("[Error] speaker lost: the playback device was disconnected")));

  // Nothing reached the speaker file while the speaker was gone; the second
  // replay did, after it came back.
  const auto& speaker = app.Host().SpeakerSamples();
  auto heardBetween = [&](double from, double to) {
    for (std::size_t i = static_cast<std::size_t>(from * 48000); i < speaker.size() && i < to * 48000; ++i)
      if (speaker[i] != 0) return true;
    return false;
  };
  EXPECT_TRUE(heardBetween(4, 5));
  EXPECT_FALSE(heardBetween(5.1, 9));
  EXPECT_TRUE(heardBetween(10.5, 14)) << "the speaker works again";
}

TEST(DeviceLoss, AMicrophoneLostWhileListeningIsReleasedWhenItComesBack) {
  AppRun app({.duration = 12, .microphoneOutage = Outage(2, 6)});
  app.Touch(3, 70, 120);  // the horn: touches still work meanwhile
  ASSERT_EQ(app.Run(), 0);

  const auto trace = app.Trace();
  EXPECT_NEAR(FirstAt(trace, "event IAudioInEventListener::OnAudioInInterrupted()"), 2.0, 0.01);
  EXPECT_GE(Find(trace, "call Player::OpenFile("), 0) << "the touch still opened its clip";
  EXPECT_NEAR(FirstAt(trace, "event IAudioInEventListener::OnAudioInReleased()"), 6.0, 0.01);
  EXPECT_THAT(app.Log(), Contains(HasSubstr("[Error] microphone lost: the capture device was disconnected")));
}

// Listening goes on by itself once the microphone is back, without a
// lifecycle change; hidden meanwhile, it stays closed until shown again.
TEST(DeviceLoss, AMicrophoneThatComesBackIsListenedToAgainUnlessTheFormWasHiddenMeanwhile) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden while the microphone was away" : "shown throughout");
    AppRun app({.duration = 14, .microphoneOutage = Outage(2, 4)});
    if (hidden) app.Input(3, [](osp::runtime::HostEvents& h) { h.OnBackground(); });
    app.Host().GetMicrophone().Place(mimlow::test::Seconds(6), Utterance(2));
    ASSERT_EQ(app.Run(), 0);
    const auto trace = app.Trace();
    const int back = Find(trace, "event IAudioInEventListener::OnAudioInReleased()");
    ASSERT_GE(back, 0);
    const int filled = Find(trace, "event IAudioInEventListener::OnAudioInBufferIsFilled", back);
    const int replayed = Find(trace, "call AudioOut::WriteBuffer(", back);
    if (hidden) {
      EXPECT_LT(filled, 0) << "capture resumed in the background";
      EXPECT_LT(replayed, 0);
    } else {
      EXPECT_NEAR(TimeOf(trace[static_cast<std::size_t>(filled)]), 5.0, 0.01) << "a second after the return";
      EXPECT_GE(replayed, 0) << "the utterance after the return was replayed";
    }
  }
}

// Hosts report the devices they find at start as added too: that releases
// nothing, since nothing was interrupted.
TEST(DeviceLoss, ADeviceAddedWithoutALossReleasesNothing) {
  AppRun app({.duration = 3});
  app.Input(1, [](osp::runtime::HostEvents& e) { e.OnCaptureDeviceAdded(); });
  app.Input(1, [](osp::runtime::HostEvents& e) { e.OnPlaybackDeviceAdded(); });
  ASSERT_EQ(app.Run(), 0);
  EXPECT_THAT(Matching(app.Trace(), "Released"), IsEmpty());
}
