// What is timed by when the speaker is heard, headless, against the
// speaker's own recording: each offset is between two events of one run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AppRun.h"

using namespace mimlow::test;

namespace {

constexpr int kHorn[] = {70, 120};
constexpr std::uint8_t kLoud = 250;
constexpr std::int16_t kLoudReplayed = (kLoud - 128) * 256;

// The microphone hears `loud` from `from` until `to` and silence around it.
std::vector<std::uint8_t> LoudBetween(double from, double to) {
  std::vector<std::uint8_t> s(static_cast<size_t>(to * 32000), 128);
  std::fill(s.begin() + static_cast<std::ptrdiff_t>(from * 32000), s.end(), kLoud);
  return s;
}

double SecondsAt(size_t sample) { return static_cast<double>(sample) / 48000; }

// The first and one past the last sound of the speaker in [from, to).
std::pair<size_t, size_t> SoundBetween(const std::vector<std::int16_t>& speaker, size_t from, size_t to) {
  size_t first = from;
  while (first < to && speaker[first] == 0) ++first;
  size_t end = to;
  while (end > first && speaker[end - 1] == 0) --end;
  return {first, end};
}

// Where the replay begins: the first replayed sample after `from`.
size_t ReplayStart(const std::vector<std::int16_t>& speaker, size_t from) {
  while (from < speaker.size() && speaker[from] != kLoudReplayed) ++from;
  return from;
}

// A trace that notes the exact virtual time of the first line holding `part`.
class TimedTrace final : public osp::runtime::LineSink {
 public:
  explicit TimedTrace(std::string part) : part_(std::move(part)) {}
  void WriteLine(std::string_view line) override {
    if (!at_ && line.find(part_) != std::string_view::npos) at_ = clock_->Now();
  }
  const osp::runtime::Clock* clock_ = nullptr;
  std::optional<osp::runtime::Time> at_;

 private:
  std::string part_;
};

}  // namespace

// The replay's last chunk ends, and with it the talking clip and listening
// resumes, once its last sample is heard and not before.
TEST(HeardTiming, TheLastChunkEndsAsTheLastReplayedSampleIsHeard) {
  for (const int loud : {1, 2, 5}) {
    SCOPED_TRACE(std::to_string(loud) + " loud seconds");
    TimedTrace stop("call AudioOut::Stop() = 0");
    AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 12, .trace = &stop});
    stop.clock_ = &app.Host().GetClock();
    // Loud seconds, then a quiet one that is replayed too; no sample of
    // either is silence.
    std::vector<std::uint8_t> heard(static_cast<size_t>(loud) * 32000, kLoud);
    heard.resize(heard.size() + 32000, 140);
    app.Host().GetMicrophone().Place(osp::runtime::Time(0), heard);
    app.Run();
    ASSERT_TRUE(stop.at_) << "the replay never ended";
    const auto& speaker = app.Host().SpeakerSamples();
    const auto [first, end] = SoundBetween(speaker, 0, speaker.size());
    ASSERT_EQ(end - first, heard.size()) << "the replay is not whole";
    const double offset = std::chrono::duration<double>(*stop.at_).count() - SecondsAt(end);
    RecordProperty("last_chunk_end_offset_ms_" + std::to_string(loud), std::to_string(offset * 1000));
    EXPECT_GE(offset, 0.0) << "the replay ended before its last sample was heard";
    EXPECT_LE(offset, 0.0001);
  }
}

// Speech up to the clip's first sound is kept: the gate begins as the
// speaker is heard, not when the capture block that holds it began.
TEST(HeardTiming, TheMicrophonesGateBeginsWhenTheClipsFirstSoundIsHeard) {
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 8});
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), LoudBetween(0, 2.0));
  app.Touch(1.5, kHorn[0], kHorn[1]);
  app.Run();
  const auto& speaker = app.Host().SpeakerSamples();
  const auto [first, end] = SoundBetween(speaker, 0, static_cast<size_t>(3.0 * 48000));
  ASSERT_LT(first, end) << "the horn was not heard";
  // The replay is the capture: its loud samples are those the gate let by,
  // every one from t = 0 on.
  const size_t replay = ReplayStart(speaker, end);
  size_t kept = 0;
  while (replay + kept < speaker.size() && speaker[replay + kept] == kLoudReplayed) ++kept;
  const double gateStart = static_cast<double>(kept) / 32000;
  const double offset = gateStart - SecondsAt(first);
  RecordProperty("gate_start_offset_ms", std::to_string(offset * 1000));
  EXPECT_LE(offset, 0.0) << "the horn's first sound was taken for speech";
  EXPECT_GE(offset, -0.001) << "speech before the horn's first sound was silenced";
}

// The gate holds for a quarter of a second after the speaker's last sample
// is heard, then the microphone is heard again.
TEST(HeardTiming, TheMicrophonesGateEndsAQuarterOfASecondAfterTheLastSoundIsHeard) {
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 12});
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), LoudBetween(3.0, 6.0));
  app.Touch(1.0, kHorn[0], kHorn[1]);
  app.Run();
  const auto& speaker = app.Host().SpeakerSamples();
  const auto [first, end] = SoundBetween(speaker, 0, static_cast<size_t>(4.0 * 48000));
  ASSERT_LT(first, end) << "the horn was not heard";
  ASSERT_GT(SecondsAt(end) + 0.25, 3.0) << "the gate must end inside the loud part";
  // The utterance's first second is [3, 4): silenced up to the gate's end.
  const size_t replay = ReplayStart(speaker, end);
  ASSERT_LT(replay, speaker.size()) << "nothing was replayed";
  // The replay holds [3, 7): the first second loud from the gate's end on,
  // two loud seconds, and the quiet one that ended it.
  size_t loud = 0;
  while (replay + loud < speaker.size() && speaker[replay + loud] == kLoudReplayed) ++loud;
  const double gateEnd = 4.0 - (static_cast<double>(loud) / 32000 - 2.0);
  const double offset = gateEnd - (SecondsAt(end) + 0.25);
  RecordProperty("gate_end_offset_ms", std::to_string(offset * 1000));
  EXPECT_GE(offset, 0.0);
  EXPECT_LE(offset, 0.001);
}

// Hidden, the speaker is silent at once: what it had queued is not heard.
TEST(HeardTiming, TheBackgroundSilencesTheSpeakerAsItComes) {
  struct Case {
    const char* name;
    double hideAt;
    void (osp::runtime::HostEvents::*hide)();
  };
  const Case cases[] = {
      {"a touch clip, background", 2.0, &osp::runtime::HostEvents::OnBackground},
      {"a touch clip, screen off", 2.0, &osp::runtime::HostEvents::OnScreenOff},
      {"a replay, background", 5.0, &osp::runtime::HostEvents::OnBackground},
      {"a replay, screen off", 5.0, &osp::runtime::HostEvents::OnScreenOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 8});
    if (c.hideAt < 3) {
      app.Touch(1.0, kHorn[0], kHorn[1]);
    } else {
      // Three loud seconds, replayed from t = 4 for three seconds.
      app.Host().GetMicrophone().Place(osp::runtime::Time(0), LoudBetween(0, 3.0));
    }
    app.Input(c.hideAt, [hide = c.hide](osp::runtime::HostEvents& h) { (h.*hide)(); });
    app.Run();
    const auto& speaker = app.Host().SpeakerSamples();
    const auto [first, end] = SoundBetween(speaker, 0, speaker.size());
    ASSERT_LT(first, end) << "nothing was heard";
    const double offset = SecondsAt(end) - c.hideAt;
    RecordProperty(std::string("background_stop_offset_ms_") + std::to_string(&c - cases),
                   std::to_string(offset * 1000));
    EXPECT_GE(offset, -0.010) << "the sound had stopped before";
    EXPECT_LE(offset, 0.020) << "the speaker went on";
  }
}

// A clip stopped short stops sounding there: the replay of the utterance
// whose end stopped it is heard from that end on, not after what the clip
// had queued.
TEST(HeardTiming, AReplayAfterASoundingClipIsHeardFromTheUtterancesEnd) {
  TimedTrace end("call AudioIn::Stop() = 0");
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 8, .trace = &end});
  end.clock_ = &app.Host().GetClock();
  // Loud until the horn's first sound: the next second, silenced while the
  // horn sounds, ends the utterance at t = 3 with the horn still playing.
  app.Host().GetMicrophone().Place(osp::runtime::Time(0), LoudBetween(0, 2.0));
  app.Touch(1.5, kHorn[0], kHorn[1]);
  app.Run();
  ASSERT_TRUE(end.at_) << "the utterance never ended";
  const auto& speaker = app.Host().SpeakerSamples();
  const size_t replay = ReplayStart(speaker, static_cast<size_t>(2.0 * 48000));
  ASSERT_LT(replay, speaker.size()) << "nothing was replayed";
  const double offset = SecondsAt(replay) - std::chrono::duration<double>(*end.at_).count();
  RecordProperty("replay_after_clip_offset_ms", std::to_string(offset * 1000));
  EXPECT_GE(offset, 0.0);
  EXPECT_LE(offset, 0.001) << "the clip's queued sound was heard first";
}
