// The microphone and speaker streams on a real sound server (PulseAudio or
// PipeWire, started by scripts/with-pulse.sh): what is played into the
// microphone arrives, what is written reaches the speaker whole and is
// reported played only once it can have been heard, a device that goes
// away is reported and found again when it comes back, and the microphone
// is sent whole periods while the speaker keeps its short latency; and
// PipeWire's pulse server is told from PulseAudio.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "AudioDevices.h"
#include "DeviceCloser.h"
#include "DeviceRemoval.h"
#include "PulseServerProcess.h"
#include "SdlCaptureStream.h"
#include "SdlPlaybackStream.h"
#include "SdlWaiter.h"
#include "SoundServer.h"
#include "runtime/EventLoop.h"
#include "runtime/GuardedPoster.h"

namespace mimlow::desktop {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using osp::runtime::CaptureConsumer;
using osp::runtime::PlaybackConsumer;
using test::LoudRuns;
using test::Near;

// A real-time loop that sleeps in SDL's event queue, as the launcher's does,
// so that devices going and coming arrive as they do there.
class ServerStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::OnSoundServer()) GTEST_SKIP() << "no sound server: run under scripts/with-pulse.sh";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("mimlow-server-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    waiter_ = std::make_unique<SdlWaiter>(clock_, [this](const SDL_Event& e) {
      if (e.type == SDL_AUDIODEVICEREMOVED) removals_.Removed(e.adevice.which);
      if (e.type == SDL_AUDIODEVICEADDED) ++added_[e.adevice.iscapture ? 0 : 1];
    });
    loop_ = std::make_unique<osp::runtime::EventLoop>(clock_, *waiter_);
    poster_.emplace(*loop_);
  }
  void TearDown() override {
    poster_.reset();
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
  }

  // Runs the loop until `done` holds, looking every 5 ms; false when it
  // never does within `limit`.
  bool RunUntil(const std::function<bool()>& done, osp::runtime::Duration limit = 10s) {
    bool timedOut = false;
    const auto guard = loop_->PostAfter(limit, [&] {
      timedOut = true;
      loop_->Quit();
    });
    std::function<void()> check = [&] {
      if (done()) {
        loop_->Quit();
      } else {
        loop_->PostAfter(5ms, check);
      }
    };
    loop_->Post(check);
    loop_->Run();
    loop_->Cancel(guard);
    return !timedOut;
  }
  void RunFor(osp::runtime::Duration d) {
    const auto end = clock_.Now() + d;
    RunUntil([&] { return clock_.Now() >= end; }, d + 1s);
  }

  AudioSubsystem audio_;
  fs::path folder_;
  osp::runtime::RealClock clock_;
  std::unique_ptr<SdlWaiter> waiter_;
  std::unique_ptr<osp::runtime::EventLoop> loop_;
  std::optional<osp::runtime::GuardedPoster> poster_;
  DeviceRemoval removals_;
  DeviceCloser closer_;
  int added_[2] = {0, 0};  // capture, playback
};

struct Heard final : CaptureConsumer {
  void OnCaptured(std::span<const std::uint8_t> samples, osp::runtime::Time ago) override {
    (void)ago;
    bytes.insert(bytes.end(), samples.begin(), samples.end());
  }
  void OnCaptureLost(const std::string& reason) override { lost = reason; }
  std::vector<std::uint8_t> bytes;
  std::string lost;
};

struct Played final : PlaybackConsumer {
  explicit Played(const osp::runtime::RealClock& clock) : clock(clock) {}
  void OnPlayed(std::size_t samples) override {
    total += samples;
    last = clock.Now();
  }
  void OnPlaybackLost(const std::string& reason) override { lost = reason; }
  const osp::runtime::RealClock& clock;
  std::size_t total = 0;
  osp::runtime::Time last{};
  std::string lost;
};

// A 600 Hz tone, loud, `ms` long.
std::vector<std::int16_t> Tone(int ms) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(48 * ms));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(20000 * std::sin(i * 2 * M_PI * 600 / 48000));
  return s;
}

// Captured unsigned 8-bit sound as signed 16-bit, for LoudRuns.
std::vector<std::int16_t> Signed(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> s;
  for (std::uint8_t b : bytes) s.push_back(static_cast<std::int16_t>((b - 128) * 256));
  return s;
}

TEST_F(ServerStreams, TheMicrophoneHearsWhatIsPlayedIntoItsFeed) {
  Heard heard;
  std::string error;
  auto stream = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, test::ServerMic(), error);
  ASSERT_TRUE(stream) << error;
  ASSERT_TRUE(RunUntil([&] { return !heard.bytes.empty(); }));
  test::WriteWav(folder_ / "tone.wav", Tone(700));
  auto player = test::PlayIntoMicrophone(folder_ / "tone.wav", folder_);
  EXPECT_EQ(player->Wait(), 0);
  RunFor(300ms);
  stream.reset();

  // One run of loud sound, as long as the tone (at 32000 a second).
  const auto runs = LoudRuns(Signed(heard.bytes), 8000, 320);
  ASSERT_EQ(runs.size(), 1u);
  const double ms = (runs[0].second - runs[0].first) / 32.0;
  EXPECT_NEAR(ms, 700, 20);
}

TEST_F(ServerStreams, WrittenSoundIsHeardWholeAndReportedPlayedOnlyOnceItCanHaveBeen) {
  test::SpeakerRecording recording(folder_);
  RunFor(300ms);
  // Values that tell every sample from its neighbours: a tone with a ramp.
  std::vector<std::int16_t> sound = Tone(1000);
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<std::int16_t>(sound[i] / 2 + 100 + (i % 997) * 8);
  Played played(clock_);
  std::string error;
  auto stream = SdlPlaybackStream::Open(poster_->Share(), removals_, played, test::ServerSpeaker(), error);
  ASSERT_TRUE(stream) << error;
  const auto start = clock_.Now();
  for (std::size_t at = 0; at < sound.size(); at += 4800) {  // in tenths of a second
    stream->Write(std::span(sound).subspan(at, 4800));
  }
  ASSERT_TRUE(RunUntil([&] { return played.total >= sound.size(); }));
  EXPECT_EQ(played.total, sound.size());
  EXPECT_EQ(stream->Queued(), 0u);
  // A second of sound cannot have played in less than a second.
  EXPECT_GE(played.last - start, 1000ms);
  RunFor(200ms);
  stream.reset();
  auto heard = recording.Stop();
  // The recording itself may begin a few milliseconds into the sound.
  heard.insert(heard.begin(), 480, 0);

  // A stream that starts on an idle null sink loses its first few
  // milliseconds to the monitor: the sound is found by a piece 10 ms in.
  constexpr std::ptrdiff_t kCueAt = 480, kMayMiss = 288;
  const auto cue = std::search(heard.begin() + kCueAt, heard.end(), sound.begin() + kCueAt, sound.begin() + kCueAt + 48, Near);
  ASSERT_NE(cue, heard.end()) << "the sound was not heard";
  const auto first = cue - kCueAt;
  ASSERT_GE(heard.end() - first, static_cast<std::ptrdiff_t>(sound.size()));
  std::size_t differing = 0;
  for (std::size_t i = kMayMiss; i < sound.size(); ++i)
    differing += std::abs(first[static_cast<std::ptrdiff_t>(i)] - sound[i]) > 2;
  EXPECT_EQ(differing, 0u) << "the speaker played other samples than those written";
}

TEST_F(ServerStreams, ASpeakerThatGoesAwayIsReportedAndFoundAgainByItsNameWhenItReturns) {
  Played played(clock_);
  std::string error;
  auto stream = SdlPlaybackStream::Open(poster_->Share(), removals_, played, test::ServerSpeaker(), error);
  ASSERT_TRUE(stream) << error;
  stream->Write(Tone(3000));
  ASSERT_TRUE(RunUntil([&] { return played.total > 0; }));
  const int addedBefore = added_[1];
  {
    test::Unplugged unplugged(test::ServerSpeaker());
    ASSERT_TRUE(RunUntil([&] { return !played.lost.empty(); })) << "the loss was not reported";
    EXPECT_EQ(played.lost, "the speaker was disconnected");
    stream.reset();
  }
  ASSERT_TRUE(RunUntil([&] { return added_[1] > addedBefore; })) << "the return was not reported";
  Played again(clock_);
  stream = SdlPlaybackStream::Open(poster_->Share(), removals_, again, test::ServerSpeaker(), error);
  ASSERT_TRUE(stream) << error;
  stream->Write(Tone(100));
  EXPECT_TRUE(RunUntil([&] { return again.total == 4800; }));
}

TEST_F(ServerStreams, AMicrophoneThatGoesAwayIsReportedAndFoundAgainByItsNameWhenItReturns) {
  Heard heard;
  std::string error;
  auto stream = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, test::ServerMic(), error);
  ASSERT_TRUE(stream) << error;
  ASSERT_TRUE(RunUntil([&] { return !heard.bytes.empty(); }));
  const int addedBefore = added_[0];
  {
    test::Unplugged unplugged(test::ServerMic());
    ASSERT_TRUE(RunUntil([&] { return !heard.lost.empty(); })) << "the loss was not reported";
    EXPECT_EQ(heard.lost, "the microphone was disconnected");
    stream.reset();
  }
  ASSERT_TRUE(RunUntil([&] { return added_[0] > addedBefore; })) << "the return was not reported";
  Heard again;
  stream = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, again, test::ServerMic(), error);
  ASSERT_TRUE(stream) << error;
  EXPECT_TRUE(RunUntil([&] { return again.bytes.size() >= 3200; }));
}

// What the server lists of our stream named `media`: the block of `pactl
// list KIND` that holds the name; empty when there is none.
std::string StreamListing(const std::string& kind, const std::string& media) {
  const std::string listing = test::Pactl("list " + kind);
  const auto at = listing.find("media.name = \"" + media + "\"");
  if (at == std::string::npos) return "";
  const auto begin = listing.rfind("\n\n", at);
  const auto end = listing.find("\n\n", at);
  return listing.substr(begin == std::string::npos ? 0 : begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A property of that block as a number; -1 when it is not listed.
long ListedNumber(const std::string& block, const std::string& key) {
  const auto at = block.find(key + " = \"");
  return at == std::string::npos ? -1 : std::atol(block.c_str() + at + key.size() + 4);
}

// The microphone is sent its sound a whole period at a time, not in the
// speaker's short latency, or SDL's thread wakes for every piece; and the
// speaker's latency is its own whether or not a microphone opened before it.
TEST_F(ServerStreams, TheMicrophoneAsksForWholePeriodsAndTheSpeakerForItsOwnLatency) {
  Played played(clock_);
  std::string error;
  auto speaker = SdlPlaybackStream::Open(poster_->Share(), removals_, played, test::ServerSpeaker(), error);
  ASSERT_TRUE(speaker) << error;
  const std::string alone = StreamListing("sink-inputs", "Voice and clips");
  speaker.reset();
  closer_.Drain();

  Heard heard;
  auto mic = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, test::ServerMic(), error);
  ASSERT_TRUE(mic) << error;
  speaker = SdlPlaybackStream::Open(poster_->Share(), removals_, played, test::ServerSpeaker(), error);
  ASSERT_TRUE(speaker) << error;
  ASSERT_TRUE(RunUntil([&] { return !heard.bytes.empty(); }));
  const std::string recording = StreamListing("source-outputs", "Listening");
  const std::string after = StreamListing("sink-inputs", "Voice and clips");
  ASSERT_FALSE(recording.empty()) << test::Pactl("list source-outputs");
  ASSERT_FALSE(after.empty()) << test::Pactl("list sink-inputs");
  const long fragment = ListedNumber(recording, "pulse.attr.fragsize");
  if (fragment < 0) GTEST_SKIP() << "this server does not list what its streams asked for";

  // A second of 32000 unsigned 8-bit mono samples, the device's period.
  EXPECT_EQ(fragment, 32000) << recording;
  EXPECT_GT(ListedNumber(after, "pulse.attr.tlength"), 0) << after;
  EXPECT_EQ(ListedNumber(after, "pulse.attr.tlength"), ListedNumber(alone, "pulse.attr.tlength")) << alone << after;
}

// The speaker starts with silence on PulseAudio only: the two servers are
// told apart by the process that serves the socket.
TEST_F(ServerStreams, PipeWiresPulseServerIsToldFromPulseAudio) {
  const char* server = std::getenv("MIMLOW_PULSE_SERVER_PROGRAM");
  ASSERT_NE(server, nullptr) << "scripts/with-pulse.sh names the server it started";
  EXPECT_EQ(PulseServerIsPipeWire(), std::string(server) == "pipewire") << server;
}

}  // namespace
}  // namespace mimlow::desktop
