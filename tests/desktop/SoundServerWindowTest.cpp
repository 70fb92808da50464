// The launcher in its window on a real sound server of its own
// (scripts/with-pulse.sh inside scripts/with-xvfb.sh): the mimic cycle heard
// through the server's speaker, and devices unplugged and plugged in again
// by unloading and loading their modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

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
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a case of a table
    folder_ = fs::temp_directory_path() / ("mimlow-server-window-" + std::to_string(getpid()) + "-" + name);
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
  std::string Title(unsigned long window) {
    std::string title = Shell("xdotool getwindowname " + std::to_string(window));
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
  }
  // Waits until the title begins with `start`.
  bool WaitForTitle(unsigned long window, const std::string& start, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Title(window).starts_with(start)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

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

// Half way down with the volume keys, the next replay is heard at an
// eighth of the amplitude of the one before.
TEST_F(ServerWindow, TheVolumeKeysSetHowLoudTheReplayIsHeard) {
  SpeakerRecording recording(folder_);
  const unsigned long window = Launch();
  ASSERT_NE(window, 0u);
  Say(2);
  ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", 1, 20s)) << LogText();
  ASSERT_TRUE(WaitForLines(Trace(), "call AudioIn::Start() = 0", 2)) << "listening again";
  for (int i = 0; i < 5; ++i) x_.Key(window, "XF86AudioLowerVolume");
  EXPECT_TRUE(WaitForTitle(window, "Mimlow - volume 50%")) << Title(window);
  Say(2);
  ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", 2, 20s)) << LogText();
  EXPECT_EQ(Quit(window), 0);
  const auto heard = recording.Stop();
  const auto replays = LoudRuns(heard, 200, 4800);
  ASSERT_EQ(replays.size(), 2u);
  int peaks[2] = {0, 0};
  for (int r = 0; r < 2; ++r) {
    for (std::size_t i = replays[r].first; i < replays[r].second; ++i)
      peaks[r] = std::max(peaks[r], std::abs(static_cast<int>(heard[i])));
  }
  ASSERT_GT(peaks[0], 8000);
  EXPECT_NEAR(static_cast<double>(peaks[1]) / peaks[0], 0.125, 0.005) << peaks[1] << " after " << peaks[0];
}

// The sound server stops (as a crash or `pulseaudio -k` stops it) at one
// moment of the cycle and comes back: the microphone and speaker are found
// again without a restart, whether the devices were chosen by name or not,
// and the next utterance is replayed soon after the server's return. A
// tone of 300 ms played into the speaker as soon as the server is back
// marks the return in the speaker's recording, so the replay's offset from
// it is the time from the return to the replay heard (less the moment the
// tone took to start).
enum class Outage { BeforeTheStart, WhileListening, DuringAReplay, DuringAClip };
struct OutageCase {
  const char* name;
  Outage when;
  bool byName;
};

class ServerOutage : public ServerWindow, public ::testing::WithParamInterface<OutageCase> {
 protected:
  void StopServer() {
    int status = 0;
    Shell(std::getenv("MIMLOW_PULSE_STOP"), &status);
    ASSERT_EQ(status, 0);
  }
};

TEST_P(ServerOutage, TheNextUtteranceIsReplayedWithinFiveSecondsOfTheServersReturn) {
  const OutageCase& c = GetParam();
  std::vector<std::string> names;
  if (c.byName) names = {"--mic-device", ServerMic(), "--speaker-device", ServerSpeaker()};
  if (c.when == Outage::BeforeTheStart) StopServer();
  const unsigned long window = Launch(names);
  ASSERT_NE(window, 0u);
  switch (c.when) {
    case Outage::BeforeTheStart: break;
    case Outage::WhileListening:
      StopServer();
      ASSERT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInInterrupted()")) << LogText();
      break;
    case Outage::DuringAReplay:
      Say(3);
      ASSERT_TRUE(WaitForLines(Log(), "> Prepared OK", 1, 20s)) << LogText();
      std::this_thread::sleep_for(300ms);
      StopServer();
      // The rest plays into nothing, and the application listens again:
      // the open that meets no server.
      ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", 1, 20s)) << LogText();
      ASSERT_TRUE(WaitForLines(Log(), "> StartRecording", 2)) << LogText();
      break;
    case Outage::DuringAClip:
      x_.Click(window, 70, 120);
      ASSERT_TRUE(WaitForLines(Trace(), "event IPlayerEventListener::OnPlayerOpened(0)")) << LogText();
      StopServer();
      // The clip plays on into nothing; while it would be heard, the
      // microphone takes nothing for an utterance.
      ASSERT_TRUE(WaitForLines(Trace(), "event IPlayerEventListener::OnPlayerEndOfClip()")) << LogText();
      break;
  }
  EXPECT_TRUE(WaitForTitle(window, "Mimlow (no microphone")) << Title(window);
  const std::size_t replays = CountLines(Log(), "> StopPlayBack");

  int status = 0;
  Shell(std::getenv("MIMLOW_PULSE_RESTART"), &status);
  ASSERT_EQ(status, 0);
  SpeakerRecording recording(folder_);
  std::vector<std::int16_t> tone(14400);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(10000 * std::sin(static_cast<double>(i) * 2 * M_PI * 1000 / 48000));
  WriteWav(folder_ / "return.wav", tone);
  Shell("paplay --device=" + ServerSpeaker() + " " + (folder_ / "return.wav").string());
  Say(1);
  ASSERT_TRUE(WaitForLines(Log(), "> StopPlayBack", replays + 1, 20s)) << LogText();
  EXPECT_EQ(Title(window), "Mimlow") << "the title says it hears again";
  EXPECT_EQ(Quit(window), 0);
  const auto heard = recording.Stop();
  const auto runs = LoudRuns(heard, 4000, 96);
  ASSERT_GE(runs.size(), 2u) << "the marking tone and then the replay\n" << LogText();
  // The server may mix a new stream in over what it has already rendered
  // and lose that much of its start: of the 300 ms, at least 100 are heard.
  const double marked = static_cast<double>(runs[0].second - runs[0].first) / 48;
  EXPECT_TRUE(marked >= 100 && marked <= 310) << marked << " ms: the first sound is the marking tone";
  const double after = static_cast<double>(runs[1].first - runs[0].first) / 48000;
  EXPECT_LT(after, 5.0) << "seconds from the server's return to the replay heard";
  std::fprintf(stderr, "[ figure ] %s: replay heard %.3f s after the server's return\n", c.name, after);
}

INSTANTIATE_TEST_SUITE_P(Moments, ServerOutage,
                         ::testing::Values(OutageCase{"BeforeTheStart", Outage::BeforeTheStart, false},
                                           OutageCase{"BeforeTheStartByName", Outage::BeforeTheStart, true},
                                           OutageCase{"WhileListening", Outage::WhileListening, false},
                                           OutageCase{"WhileListeningByName", Outage::WhileListening, true},
                                           OutageCase{"DuringAReplay", Outage::DuringAReplay, false},
                                           OutageCase{"DuringAReplayByName", Outage::DuringAReplay, true},
                                           OutageCase{"DuringAClip", Outage::DuringAClip, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mimlow::test
