// The launcher in its window on a real sound server of its own
// (scripts/with-pulse.sh inside scripts/with-xvfb.sh): the mimic cycle heard
// through the server's speaker, and devices unplugged and plugged in again
// by unloading and loading their modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <fstream>

#include "AppRun.h"
#include "ChildProcess.h"
#include "SoundServer.h"
#include "XSession.h"

namespace mimlow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ServerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under scripts/with-xvfb.sh";
    if (!OnSoundServer()) GTEST_SKIP() << "no sound server: run under scripts/with-pulse.sh";
    ASSERT_TRUE(x_.Connected());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("mimlow-server-window-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    app_.reset();
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
  }

  unsigned long Launch(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {MIMLOW_BINARY, "--res", MIMLOW_SOURCE_DIR "/res", "--scale", "1", "--trace",
                                     Trace().string(), "--log", Log().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    app_ = std::make_unique<ChildProcess>(argv, folder_);
    EXPECT_TRUE(app_->Started());
    const unsigned long window = x_.WaitForWindow();
    EXPECT_NE(window, 0u) << app_->Stderr();
    EXPECT_TRUE(WaitForLines(Trace(), "call AudioIn::Start() = 0")) << app_->Stderr();
    return window;
  }
  std::optional<int> Quit(unsigned long window) {
    x_.Key(window, "ctrl+q");
    const auto status = app_->Wait();
    if (status != 0) ADD_FAILURE() << "standard error:\n" << app_->Stderr();
    return status;
  }
  // Says a loud tone of `seconds` into the microphone, after half a second
  // of quiet and followed by a second and a half of it.
  void Say(double seconds) {
    std::vector<std::int16_t> s(24000, 0);
    for (int i = 0; i < static_cast<int>(seconds * 48000); ++i)
      s.push_back(static_cast<std::int16_t>(20000 * std::sin(i * 2 * M_PI * 400 / 48000)));
    s.resize(s.size() + 72000, 0);
    WriteWav(folder_ / "say.wav", s);
    speaking_ = PlayIntoMicrophone(folder_ / "say.wav", folder_);
  }
  std::string LogText() const {
    std::string text;
    for (const auto& line : ReadLines(Log())) text += line + "\n";
    return text;
  }
  fs::path Trace() const { return folder_ / "trace.txt"; }
  fs::path Log() const { return folder_ / "log.txt"; }

  XSession x_;
  fs::path folder_;
  std::unique_ptr<ChildProcess> app_;
  std::unique_ptr<ChildProcess> speaking_;
};

TEST_F(ServerWindow, TheReplayIsHeardWholeAndWithoutGaps) {
  SpeakerRecording recording(folder_);
  const unsigned long window = Launch();
  ASSERT_NE(window, 0u);
  Say(3);
  ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", 1, 20s)) << LogText();
  EXPECT_TRUE(WaitForLines(Trace(), "call AudioIn::Start() = 0", 2)) << "listening again";
  EXPECT_EQ(Quit(window), 0);
  const auto heard = recording.Stop();

  // Three seconds heard at 32000 a second play in two at 48000: one run of
  // sound, no gap of even 2 ms in it.
  const auto runs = LoudRuns(heard, 4000, 96);
  ASSERT_EQ(runs.size(), 1u) << "the replay came in " << runs.size() << " pieces";
  EXPECT_NEAR((runs[0].second - runs[0].first) / 48.0, 2000, 30);
}

TEST_F(ServerWindow, AMicrophoneChosenByNameIsFoundAgainWhenItComesBack) {
  const unsigned long window = Launch({"--mic-device", ServerMic()});
  ASSERT_NE(window, 0u);
  {
    Unplugged unplugged(ServerMic());
    ASSERT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInInterrupted()")) << LogText();
  }
  EXPECT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInReleased()")) << LogText();
  // And listens again by itself: buffers fill once more.
  int fills = 0;
  for (const auto& line : ReadLines(Trace())) fills += line.find("OnAudioInBufferIsFilled") != std::string::npos;
  EXPECT_TRUE(WaitForLines(Trace(), "OnAudioInBufferIsFilled", fills + 1, 5s)) << LogText();
  EXPECT_EQ(Quit(window), 0);
}

// Volume controls list the streams by the application's name and icon.
TEST_F(ServerWindow, TheServerKnowsTheStreamsByTheApplicationsNameIconAndRole) {
  const unsigned long window = Launch();
  ASSERT_NE(window, 0u);
  const std::string listening = Pactl("list source-outputs");
  EXPECT_NE(listening.find("application.name = \"Mimlow\""), std::string::npos) << listening;
  EXPECT_NE(listening.find("application.icon_name = \"mimlow\""), std::string::npos) << listening;
  EXPECT_NE(listening.find("media.name = \"Listening\""), std::string::npos) << listening;
  EXPECT_NE(listening.find("media.role = \"game\""), std::string::npos) << listening;
  Say(2);
  ASSERT_TRUE(WaitForLines(Log(), "> Prepared OK", 1, 20s)) << LogText();
  std::this_thread::sleep_for(300ms);
  const std::string playing = Pactl("list sink-inputs");
  EXPECT_NE(playing.find("application.name = \"Mimlow\""), std::string::npos) << playing;
  EXPECT_NE(playing.find("media.name = \"Voice and clips\""), std::string::npos) << playing;
  EXPECT_NE(playing.find("media.role = \"game\""), std::string::npos) << playing;
  EXPECT_EQ(Quit(window), 0);
}

// The speaker's sound reaches the microphone again, 30 ms later, as from a
// loudspeaker beside it: one utterance still gives one replay.
TEST_F(ServerWindow, AnEchoOfTheReplayThroughTheRoomGivesNoSecondReplay) {
  ASSERT_TRUE(PactlSetUp("load-module module-loopback source=" + ServerSpeaker() + ".monitor sink=" +
                         ServerMicFeed() + " latency_msec=30"));
  const unsigned long window = Launch();
  ASSERT_NE(window, 0u);
  Say(3);
  ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", 1, 20s)) << LogText();
  // Long enough for the echo to have been heard as an utterance of its own.
  std::this_thread::sleep_for(8s);
  EXPECT_EQ(CountLines(Log(), "> StopPlayBack"), 1u) << LogText();
  EXPECT_EQ(Quit(window), 0);
}

// SDL hears nothing of a server that comes back: the launcher looks.
TEST_F(ServerWindow, AfterTheSoundServerRestartsTheMicrophoneIsFoundAgainByItself) {
  const unsigned long window = Launch();
  ASSERT_NE(window, 0u);
  Pactl("exit");
  ASSERT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInInterrupted()")) << LogText();
  EXPECT_TRUE(x_.Xdotool("getwindowname " + std::to_string(window) + " | grep -qx 'Mimlow (no microphone)'"));
  int status = 0;
  Shell(std::getenv("MIMLOW_PULSE_RESTART"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInReleased()")) << LogText();
  // And listens again by itself: buffers fill once more.
  int fills = 0;
  for (const auto& line : ReadLines(Trace())) fills += line.find("OnAudioInBufferIsFilled") != std::string::npos;
  EXPECT_TRUE(WaitForLines(Trace(), "OnAudioInBufferIsFilled", fills + 1, 5s)) << LogText();
  EXPECT_EQ(Quit(window), 0);
  // One plain line says it; the rest are the log's own error records.
  const std::string err = app_->Stderr();
  std::istringstream lines(err);
  int plain = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("mimlow: ")) ++plain;
    else EXPECT_NE(line.find(") > [Error]"), std::string::npos) << err;
  }
  EXPECT_EQ(plain, 1) << err;
}

TEST_F(ServerWindow, ASpeakerUnpluggedMidReplayLetsTheReplayEndAndListeningResume) {
  const unsigned long window = Launch({"--speaker-device", ServerSpeaker()});
  ASSERT_NE(window, 0u);
  Say(4);
  ASSERT_TRUE(WaitForLines(Log(), "> Prepared OK", 1, 20s)) << LogText();
  std::this_thread::sleep_for(500ms);
  {
    Unplugged unplugged(ServerSpeaker());
    ASSERT_TRUE(WaitForLines(Trace(), "event IAudioOutEventListener::OnAudioOutInterrupted(AudioOut)")) << LogText();
  }
  EXPECT_TRUE(WaitForLines(Trace(), "event IAudioOutEventListener::OnAudioOutReleased(AudioOut)")) << LogText();
  ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", 1, 20s)) << LogText();
  EXPECT_TRUE(WaitForLines(Trace(), "call AudioIn::Start() = 0", 2)) << "listening again";
  EXPECT_EQ(Quit(window), 0);
}

}  // namespace
}  // namespace mimlow::test
