// The microphone and speaker streams on SDL's disk audio driver, which reads
// capture bytes from a file and writes playback bytes to one, unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AudioDevices.h"
#include "SdlCaptureStream.h"
#include "SdlPlaybackStream.h"
#include "runtime/EventLoop.h"
#include "runtime/GuardedPoster.h"

namespace mimlow::desktop {
namespace {

namespace fs = std::filesystem;
using osp::runtime::CaptureConsumer;
using osp::runtime::PlaybackConsumer;

// What the disk speaker played, from the first sound on: the device plays
// silence while it waits to be started, as long as that takes.
std::vector<std::int16_t> PlayedSound(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  // The division drops an odd last byte, so the copy below stays inside both buffers.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // A test sound must therefore begin with a non-zero sample, or its start would be cut off with
  // the silence. A file of nothing but silence gives an empty result.
  const auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
  return {first, samples.end()};
}

// A real-time loop on the test's thread, as the launcher runs it, and a disk
// sound card in a folder of the test's own.
class AudioStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("mimlow-audio-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The driver and its files are chosen through the environment, so this has to happen before a
    // test opens a stream.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder_ / "mic.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (folder_ / "speaker.raw").c_str(), 1);
    // Leaves an empty recording, so the microphone delivers only silence unless a test writes its
    // own bytes before opening.
    std::ofstream(folder_ / "mic.raw");
    poster_.emplace(loop_);
  }
  void TearDown() override {
    // The poster goes first, while the loop it posts to still exists.
    poster_.reset();
    fs::remove_all(folder_);
  }

  // Runs the loop until `done` holds, looking after every task; false when
  // it never does.
  bool RunUntil(const std::function<bool()>& done) {
    bool timedOut = false;
    // The guard ends a wait that would otherwise last for ever, after 10 s, and `timedOut` tells
    // that ending from a normal one.
    const auto guard = loop_.PostAfter(std::chrono::seconds(10), [&] {
      timedOut = true;
      loop_.Quit();
    });
    // The check is a named function so that it can post itself again. Looking every 5 ms instead
    // of blocking leaves the loop free to run the tasks the streams post, which are what make
    // `done` come true.
    std::function<void()> check = [&] {
      if (done()) {
        loop_.Quit();
      } else {
        loop_.PostAfter(std::chrono::milliseconds(5), check);
      }
    };
    loop_.Post(check);
    loop_.Run();
    // Left in place, the guard could fire during a later RunUntil, stop that one early and write
    // to a local variable that is gone.
    loop_.Cancel(guard);
    return !timedOut;
  }

  fs::path folder_;
  osp::runtime::RealClock clock_;
  osp::runtime::RealWaiter waiter_{clock_};
  osp::runtime::EventLoop loop_{clock_, waiter_};
  std::optional<osp::runtime::GuardedPoster> poster_;
  DeviceRemoval removals_;
  DeviceCloser closer_;
};

struct Heard final : CaptureConsumer {
  explicit Heard(osp::runtime::EventLoop& loop) : loop(loop) {}
  void OnCaptured(std::span<const std::uint8_t> samples, osp::runtime::Time ago) override {
    (void)ago;
    onEventThread = onEventThread && loop.IsEventThread();
    bytes.insert(bytes.end(), samples.begin(), samples.end());
  }
  osp::runtime::EventLoop& loop;
  std::vector<std::uint8_t> bytes;
  bool onEventThread = true;
};

struct Played final : PlaybackConsumer {
  explicit Played(osp::runtime::EventLoop& loop) : loop(loop) {}
  void OnPlayed(std::size_t samples) override {
    onEventThread = onEventThread && loop.IsEventThread();
    total += samples;
  }
  osp::runtime::EventLoop& loop;
  std::size_t total = 0;
  bool onEventThread = true;
};

TEST_F(AudioStreams, CaptureDeliversTheDeviceBytesUnchangedOnTheEventThread) {
  std::vector<std::uint8_t> sound(3200);  // 100 ms
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<std::uint8_t>((i * 7) % 256);
  std::ofstream(folder_ / "mic.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(sound.data()), static_cast<std::streamsize>(sound.size()));

  Heard heard(loop_);
  std::string error;
  auto stream = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, std::nullopt, error);
  ASSERT_TRUE(stream) << error;
  ASSERT_TRUE(RunUntil([&] { return heard.bytes.size() >= sound.size() + 512; }));
  stream.reset();

  ASSERT_GE(heard.bytes.size(), sound.size());
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), heard.bytes.begin()));
  // After its file the device hears silence.
  EXPECT_TRUE(std::all_of(heard.bytes.begin() + static_cast<std::ptrdiff_t>(sound.size()), heard.bytes.end(),
                          [](std::uint8_t b) { return b == 0x80; }));
  EXPECT_TRUE(heard.onEventThread);
}

TEST_F(AudioStreams, NothingArrivesAfterTheCaptureStreamIsClosed) {
  Heard heard(loop_);
  std::string error;
  auto stream = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, std::nullopt, error);
  ASSERT_TRUE(stream) << error;
  ASSERT_TRUE(RunUntil([&] { return !heard.bytes.empty(); }));
  // Buffers the device posted before closing are still queued on the loop.
  stream.reset();
  const std::size_t before = heard.bytes.size();
  bool later = false;
  loop_.PostAfter(std::chrono::milliseconds(100), [&] { later = true; });
  ASSERT_TRUE(RunUntil([&] { return later; }));
  EXPECT_EQ(heard.bytes.size(), before);
}

TEST_F(AudioStreams, PlaybackPlaysTheWrittenSamplesInOrderAndReportsThem) {
  std::vector<std::int16_t> sound(4800);  // 100 ms
  // The values climb from -30000 to 4799 * 13 - 30000 = 32387, which fits in 16 bits. A rising
  // ramp shows samples out of order, and its first value is not zero, as PlayedSound requires.
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<std::int16_t>(i * 13 - 30000);
  Played played(loop_);
  std::string error;
  auto stream = SdlPlaybackStream::Open(poster_->Share(), removals_, played, std::nullopt, error);
  ASSERT_TRUE(stream) << error;
  // In two writes: the second plays after the first.
  stream->Write(std::span(sound).first(1000));
  stream->Write(std::span(sound).subspan(1000));
  // The loop has not run since the writes, so nothing has been reported played and both writes
  // still count.
  EXPECT_EQ(stream->Queued(), sound.size());
  ASSERT_TRUE(RunUntil([&] { return played.total >= sound.size(); }));
  // The wait accepts more than was written, but this does not: silence the device adds must not be
  // reported as played samples.
  EXPECT_EQ(played.total, sound.size());
  EXPECT_EQ(stream->Queued(), 0u);
  EXPECT_TRUE(played.onEventThread);
  stream.reset();  // closes the device, which finishes the file

  const auto out = PlayedSound(folder_ / "speaker.raw");
  // The file may be longer than the sound, as the device goes on with silence until it is closed.
  ASSERT_GE(out.size(), sound.size());
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(sound.size()), out.end(),
                          [](std::int16_t s) { return s == 0; }));
}

// A driver that writes what it is given needs no starting silence: ahead of
// the first sample is only the one buffer the driver is taken to hold
// beyond the one it takes at once (256 frames each).
TEST_F(AudioStreams, ADiskSpeakerStartsWithTheFirstSampleWritten) {
  Played played(loop_);
  std::string error;
  auto stream = SdlPlaybackStream::Open(poster_->Share(), removals_, played, std::nullopt, error);
  ASSERT_TRUE(stream) << error;
  EXPECT_EQ(stream->SilenceAhead(), 256u);
  EXPECT_EQ(stream->TakenAhead(), 512u);
}

TEST_F(AudioStreams, StreamsCanBeOpenedAndClosedAgain) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Heard heard(loop_);
    Played played(loop_);
    std::string error;
    auto capture = SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, std::nullopt, error);
    ASSERT_TRUE(capture) << error;
    auto playback = SdlPlaybackStream::Open(poster_->Share(), removals_, played, std::nullopt, error);
    ASSERT_TRUE(playback) << error;
    playback->Write(std::vector<std::int16_t>(100, 7));
    ASSERT_TRUE(RunUntil([&] { return !heard.bytes.empty() && played.total == 100; }));
  }
}

TEST_F(AudioStreams, ADeviceThatIsNotThereIsAClearFailure) {
  Heard heard(loop_);
  std::string error;
  EXPECT_FALSE(SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, "Imaginary Microphone", error));
  EXPECT_NE(error.find("no microphone named \"Imaginary Microphone\""), std::string::npos) << error;
  error.clear();
  Played played(loop_);
  EXPECT_FALSE(SdlPlaybackStream::Open(poster_->Share(), removals_, played, "Imaginary Speaker", error));
  EXPECT_NE(error.find("no speaker named \"Imaginary Speaker\""), std::string::npos) << error;
}

TEST_F(AudioStreams, WithoutASoundDriverOpeningFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Heard heard(loop_);
  std::string error;
  EXPECT_FALSE(SdlCaptureStream::Open(poster_->Share(), removals_, closer_, heard, std::nullopt, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace mimlow::desktop
