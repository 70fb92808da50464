// Clip sound on a real sound server (scripts/with-pulse.sh): each clip,
// played again and again, alone and while another sound plays, comes out of
// the speaker whole and in step with its pictures. A sound server pulls in
// bursts and may hold a new stream's first samples for a second or more, so
// this is where a clock guessed from samples written goes wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "ClipFixtures.h"
#include "SdlPlaybackStream.h"
#include "SoundServer.h"
#include "TestHost.h"
#include "media/Speaker.h"
#include "osp/Controls.h"
#include "osp/Player.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Session.h"
#include "ui/VideoSurface.h"

namespace mimlow::test {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using osp::runtime::Duration;
using osp::runtime::Time;

// The server's speaker, keeping a copy of every sample written to it.
class ServerHost final : public osp::runtime::Host {
 public:
  std::vector<std::int16_t> written;

  osp::runtime::Clock& GetClock() override { return clock_; }
  osp::runtime::Waiter& GetWaiter() override { return waiter_; }
  void Attach(osp::runtime::EventLoop&, osp::runtime::HostEvents&) override {}
  void Detach() override {}
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture>) override {}
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer&,
                                                           std::string& error) override {
    error = "no microphone here";
    return nullptr;
  }
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                             std::string& error) override {
    if (!poster_) poster_.emplace(osp::runtime::Session::Current()->Loop());
    auto stream = desktop::SdlPlaybackStream::Open(poster_->Share(), removals_, consumer, ServerSpeaker(), error);
    if (!stream) return nullptr;
    return std::make_unique<Copying>(std::move(stream), written);
  }

 private:
  struct Copying final : osp::runtime::PlaybackStream {
    Copying(std::unique_ptr<osp::runtime::PlaybackStream> s, std::vector<std::int16_t>& c)
        : stream(std::move(s)), copy(c) {}
    void Write(std::span<const std::int16_t> samples) override {
      copy.insert(copy.end(), samples.begin(), samples.end());
      stream->Write(samples);
    }
    std::size_t Queued() const override { return stream->Queued(); }
    std::size_t TakenAhead() const override { return stream->TakenAhead(); }
    std::size_t SilenceAhead() const override { return stream->SilenceAhead(); }
    std::unique_ptr<osp::runtime::PlaybackStream> stream;
    std::vector<std::int16_t>& copy;
  };
  osp::runtime::RealClock clock_;
  osp::runtime::RealWaiter waiter_{clock_};
  std::optional<osp::runtime::GuardedPoster> poster_;
  desktop::DeviceRemoval removals_;
};

// Another sound going on meanwhile, as a replay would: a steady level that
// is taken off the recording again.
struct Steady final : osp::media::SpeakerSource {
  static constexpr std::int16_t kLevel = 3000;
  std::size_t Available() const override { return 48000; }
  bool Waiting() const override { return false; }
  void MixInto(std::span<std::int32_t> out) override {
    for (auto& s : out) s += kLevel;
  }
};

struct Ends : Osp::Media::IPlayerEventListener {
  int ended = 0;
  void OnPlayerOpened(result) override {}
  void OnPlayerEndOfClip() override { ++ended; }
  void OnPlayerBuffering(int) override {}
  void OnPlayerErrorOccurred(Osp::Media::PlayerErrorReason) override { ended = -1000; }
  void OnPlayerInterrupted() override {}
  void OnPlayerReleased() override {}
};

// One player on a host, and what it did: when each frame was first shown
// and how far the speaker had played then.
template <typename HostT>
class Stage {
 public:
  template <typename... Args>
  explicit Stage(Args&&... args)
      : host_(std::forward<Args>(args)...), session_(host_, {ClipResources(), &log_, &trace_}) {
    panel_.Construct(Osp::Graphics::Rectangle(40, 0, 320, 240));
    panel_.GetBackgroundBufferInfo(info_);
    player_.Construct(ends_, &info_);
  }

  struct Shown {
    int frame;
    Time at;
  };
  struct Play {
    std::vector<Shown> shown;
    // When the speaker had played each further 480 samples, from the play on.
    std::vector<std::pair<std::uint64_t, Time>> played;
  };

  // Plays the clip to its end.
  Play PlayOnce(const std::string& clip) {
    Play play;
    auto& speaker = session_.GetSpeaker();
    int last = -1;
    std::uint64_t playedBefore = ~0ull;
    session_.Loop().AfterEachTask([&] {
      const auto& frame = Surface().Frame();
      const int index = frame ? FrameIndexOf(frame->Pixels()) : -1;
      if (index != last && index >= 0) play.shown.push_back({index, session_.Now()});
      last = index;
      if (speaker.Played() != playedBefore) play.played.emplace_back(speaker.Played(), session_.Now());
      playedBefore = speaker.Played();
    });
    const int before = ends_.ended;
    EXPECT_EQ(player_.OpenFile(Osp::Base::String(("/Res/240x400/Video/" + clip).c_str()), false), E_SUCCESS);
    EXPECT_EQ(player_.Play(), E_SUCCESS);
    RunUntil([&] { return ends_.ended != before; }, 10s);
    EXPECT_EQ(ends_.ended, before + 1) << clip << " did not end once";
    EXPECT_EQ(player_.Close(), E_SUCCESS);
    session_.Loop().AfterEachTask(nullptr);
    return play;
  }

  void RunUntil(const std::function<bool()>& done, Duration limit) {
    const Time end = session_.Now() + limit;
    std::function<void()> check = [&] {
      if (done() || session_.Now() >= end) {
        session_.Loop().Quit();
      } else {
        session_.Loop().PostAfter(5ms, check);
      }
    };
    session_.Loop().Post(check);
    session_.Loop().Run();
  }
  void RunFor(Duration d) {
    const Time end = session_.Now() + d;
    RunUntil([&] { return session_.Now() >= end; }, d + 1s);
  }

  osp::ui::VideoSurface& Surface() { return *osp::ui::VideoSurface::FromBufferInfo(info_); }
  HostT host_;

 private:
  osp::runtime::MemorySink log_;
  osp::runtime::MemorySink trace_;
  osp::runtime::Session session_;
  Osp::Ui::Controls::OverlayPanel panel_;
  Osp::Graphics::BufferInfo info_;
  Ends ends_;
  Osp::Media::Player player_;
};

// The clip's sound as the platform plays it on the virtual clock: the
// reference for what the server's speaker must play.
std::vector<std::int16_t> ReferenceSound(const std::string& clip) {
  Stage<TestHost> stage(false);
  stage.PlayOnce(clip);
  stage.RunFor(1s);
  std::vector<std::int16_t> sound = stage.host_.Played();
  const auto first = std::find_if(sound.begin(), sound.end(), [](std::int16_t s) { return s != 0; });
  const auto last = std::find_if(sound.rbegin(), sound.rend(), [](std::int16_t s) { return s != 0; });
  if (first == sound.end()) return {};
  return {first, last.base()};
}

class ServerClipSound : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!OnSoundServer()) GTEST_SKIP() << "no sound server: run under scripts/with-pulse.sh";
    folder_ = fs::temp_directory_path() / ("mimlow-clip-sound-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }
  fs::path folder_;
};

// Ten plays alone, then ten while another sound plays.
constexpr int kPlays = 20;

TEST_P(ServerClipSound, EveryPlayIsHeardWholeAndInStepWithThePictures) {
  const std::string clip = GetParam();
  const std::vector<std::int16_t> reference = ReferenceSound(clip);
  ASSERT_GT(reference.size(), 48000u / 2) << "the clip has sound";

  SpeakerRecording recording(folder_);
  Stage<ServerHost> stage;
  Steady steady;
  // A server just started holds the first sound it is given a second or
  // more before its speaker begins to render, as no server in use does:
  // it is given a moment of sound first.
  osp::runtime::Session::Current()->GetSpeaker().Add(steady);
  stage.RunFor(300ms);
  osp::runtime::Session::Current()->GetSpeaker().Remove(steady);
  stage.RunFor(600ms);
  std::vector<std::size_t> playStarts;  // in the samples written
  std::vector<typename Stage<ServerHost>::Play> plays;
  for (int k = 0; k < kPlays; ++k) {
    if (k == kPlays / 2) {
      osp::runtime::Session::Current()->GetSpeaker().Add(steady);
      stage.RunFor(300ms);
    }
    playStarts.push_back(stage.host_.written.size());
    plays.push_back(stage.PlayOnce(clip));
    stage.RunFor(300ms);
  }
  osp::runtime::Session::Current()->GetSpeaker().Remove(steady);
  stage.RunFor(600ms);
  std::vector<std::int16_t> heard = recording.Stop();

  // What the speaker played is what was written: find each play's sound in
  // both, the steady level taken off. The null sink's monitor misses the
  // first few milliseconds of a stream that starts on an idle sink, so the
  // sound is found by a piece 10 ms in, and its first 6 ms may be missing.
  constexpr std::size_t kCueAt = 480, kMayMiss = 288;
  auto level = [](int k) { return static_cast<std::int16_t>(k >= kPlays / 2 ? Steady::kLevel : 0); };
  auto cueOf = [&](int k) {
    std::vector<std::int16_t> cue(reference.begin() + kCueAt, reference.begin() + kCueAt + 48);
    for (auto& s : cue) s = static_cast<std::int16_t>(s + level(k));
    return cue;
  };
  auto from = heard.begin() + static_cast<std::ptrdiff_t>(kCueAt);
  for (int k = 0; k < kPlays; ++k) {
    SCOPED_TRACE("play " + std::to_string(k + 1) + " of " + clip);
    const std::vector<std::int16_t> cue = cueOf(k);
    const auto found = std::search(from, heard.end(), cue.begin(), cue.end(), Near);
    ASSERT_NE(found, heard.end()) << "the sound was not heard";
    const auto at = found - static_cast<std::ptrdiff_t>(kCueAt);
    constexpr std::size_t kAfter = 4800;
    ASSERT_GE(heard.end() - at, static_cast<std::ptrdiff_t>(reference.size() + kAfter));
    // Sample by sample: no silence put in, nothing cut off, nothing after.
    std::size_t differing = 0, first = reference.size(), end = 0;
    for (std::size_t i = 0; i < reference.size() + kAfter; ++i) {
      const int s = at[static_cast<std::ptrdiff_t>(i)] - level(k);
      if (i >= kMayMiss && i < reference.size()) differing += std::abs(s - reference[i]) > 2;
      if (s != 0) {
        first = std::min(first, i);
        end = i + 1;
      }
    }
    EXPECT_EQ(differing, 0u) << "samples heard otherwise than the clip's sound";
    EXPECT_LE(first, kMayMiss) << "the start was not heard";
    EXPECT_NEAR((end - first) / 48.0, reference.size() / 48.0, 20) << "ms heard against the clip's sound";
    from = at + static_cast<std::ptrdiff_t>(reference.size() + kCueAt);

    // What the speaker wrote holds the clip's sound exactly, whatever the
    // server did with it.
    {
      const auto& written = stage.host_.written;
      const auto w = std::search(written.begin() + static_cast<std::ptrdiff_t>(playStarts[static_cast<std::size_t>(k)]),
                                 written.end(), cue.begin(), cue.end(), Near) -
                     static_cast<std::ptrdiff_t>(kCueAt);
      ASSERT_GE(written.end() - w, static_cast<std::ptrdiff_t>(reference.size()));
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < reference.size(); ++i)
        wrong += std::abs(w[static_cast<std::ptrdiff_t>(i)] - level(k) - reference[i]) > 0;
      EXPECT_EQ(wrong, 0u) << "the speaker wrote other samples than the clip's";
    }

    // In step: the first sound sample's place on the output, when the
    // output had played it, and each frame against it, the first one too.
    // "Played" is the speaker's own account, built from the latency the
    // server was asked for (SDL does not tell the one it got); the delay
    // heard at the server's monitor is timed by bench/sound-server.sh.
    const auto& written = stage.host_.written;
    const auto w = std::search(written.begin() + static_cast<std::ptrdiff_t>(playStarts[static_cast<std::size_t>(k)]),
                               written.end(), cue.begin(), cue.end(), Near);
    ASSERT_NE(w, written.end());
    const std::uint64_t position = static_cast<std::uint64_t>(w - written.begin()) - kCueAt;
    const auto& play = plays[static_cast<std::size_t>(k)];
    const auto heardAt = std::find_if(play.played.begin(), play.played.end(),
                                      [&](const auto& p) { return p.first > position; });
    ASSERT_NE(heardAt, play.played.end());
    // The samples reported played with it played after it.
    const Time firstHeard =
        heardAt->second - osp::media::DurationOf(static_cast<std::int64_t>(heardAt->first - position - 1));
    Duration worst{0};
    for (const auto& shown : play.shown) {
      const Time due = firstHeard + shown.frame * 50ms;
      worst = std::max(worst, shown.at > due ? shown.at - due : due - shown.at);
    }
    std::string detail;
    for (const auto& shown : play.shown)
      detail += " " + std::to_string(shown.frame) + "@" +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(shown.at - firstHeard).count());
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(worst).count(), 40)
        << "ms between a frame and its sound; frames at ms after the sound:" << detail;
  }
}

// Hidden, the speaker stops sounding at once: what is heard of a steady
// sound, in the recording, goes beyond what the speaker had counted as
// heard when it was hushed by no more than the 30 ms the server is asked to
// hold and 10 ms for the speaker's last count to come in.
TEST_F(ServerClipSound, HiddenTheSpeakerFallsSilentWithinWhatTheServerHolds) {
  SpeakerRecording recording(folder_);
  Stage<ServerHost> stage;
  auto& speaker = osp::runtime::Session::Current()->GetSpeaker();
  Steady steady;
  std::vector<std::uint64_t> counted;
  for (int round = 0; round < 4; ++round) {
    const std::uint64_t start = speaker.Played();
    speaker.Add(steady);
    stage.RunFor(700ms);
    speaker.Remove(steady);
    counted.push_back(speaker.Played() - start);
    speaker.Hush();
    stage.RunFor(500ms);
  }
  // The recording lags what the server plays.
  stage.RunFor(1s);
  const auto runs = LoudRuns(recording.Stop(), Steady::kLevel / 2, 96);
  // A server just started may hold the first sound it is given until that
  // stream is gone: the last three rounds are those compared.
  constexpr std::size_t kCompared = 3;
  ASSERT_GE(runs.size(), kCompared) << "each steady sound heard in one piece";
  ASSERT_LE(runs.size(), counted.size()) << "each steady sound heard in one piece";
  for (std::size_t k = 0; k < kCompared; ++k) {
    SCOPED_TRACE("round " + std::to_string(counted.size() - kCompared + k + 1));
    const auto& run = runs[runs.size() - kCompared + k];
    const double after =
        (static_cast<double>(run.second - run.first) - static_cast<double>(counted[counted.size() - kCompared + k])) / 48;
    RecordProperty("background_stop_offset_ms_" + std::to_string(k), std::to_string(after));
    EXPECT_LE(after, 40) << "ms heard after the speaker was hushed";
    EXPECT_GE(after, -10) << "ms the speaker counted as heard that never were";
  }
}

INSTANTIATE_TEST_SUITE_P(AppClips, ServerClipSound,
                         ::testing::Values("horn.avi.3GP", "neck.avi.3GP", "vumya.avi.3GP", "whistle.avi.3GP",
                                           "legs.avi.3GP"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace mimlow::test
