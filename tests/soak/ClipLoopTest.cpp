// A looping clip on the virtual clock, round after round: every frame of
// every round is presented, one frame time after the one before, also across
// the seam where a round ends and the next begins, and memory stays flat.
//
//   MIMLOW_CLIP_ROUNDS  rounds to play (default 10000)
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "ClipFixtures.h"
#include "MemoryProbe.h"
#include "NoInput.h"
#include "HeadlessHost.h"
#include "osp/Controls.h"
#include "osp/Player.h"
#include "runtime/Session.h"
#include "ui/ControlInternals.h"

using namespace mimlow::test;
using namespace std::chrono_literals;
using osp::runtime::Time;

namespace {

constexpr auto kFrame = std::chrono::milliseconds(1000 / kClipFps);
// A short round keeps ten thousand of them quick; the sound track runs
// across the seam too.
constexpr int kFramesPerRound = 4;
constexpr double kMiB = 1024.0 * 1024.0;

int RoundsFromEnvironment() {
  const char* text = std::getenv("MIMLOW_CLIP_ROUNDS");
  const int rounds = text && *text ? std::atoi(text) : 10000;
  return rounds > 1 ? rounds : 10000;
}

// The headless host's events, of which only the end of the run matters.
struct QuitAtTheEnd : NoInput {
  osp::runtime::EventLoop* loop = nullptr;
  void OnQuitRequested() override { loop->Quit(); }
};

std::filesystem::path LoopClipResources() {
  const auto dir = std::filesystem::temp_directory_path() / ("mimlow-clip-loop-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "Video");
  WriteClip(dir / "Video" / "round.3GP", {kFramesPerRound, 180, 60, true});
  return dir;
}

struct PlayWhenOpened : Osp::Media::IPlayerEventListener {
  Osp::Media::Player* player = nullptr;
  std::vector<std::string> unexpected;
  void OnPlayerOpened(result r) override {
    if (r != E_SUCCESS || player->SetLooping(true) != E_SUCCESS || player->Play() != E_SUCCESS) {
      unexpected.push_back("open or play failed");
    }
  }
  void OnPlayerEndOfClip() override { unexpected.push_back("end of clip"); }
  void OnPlayerBuffering(int) override {}
  void OnPlayerErrorOccurred(Osp::Media::PlayerErrorReason) override { unexpected.push_back("error"); }
  void OnPlayerInterrupted() override { unexpected.push_back("interrupted"); }
  void OnPlayerReleased() override {}
  void OnPlayerSeekCompleted(result) override {}
};

}  // namespace

TEST(ClipLoop, EveryFrameOfEveryRoundArrivesOneFrameTimeAfterTheLastWithFlatMemory) {
  const int rounds = RoundsFromEnvironment();
  const std::uint64_t frames = static_cast<std::uint64_t>(rounds) * kFramesPerRound;
  std::printf("clip loop: %d rounds of %d frames\n", rounds, kFramesPerRound);

  // The headless backend, whose speaker keeps nothing: memory stays the
  // player's own.
  const auto res = LoopClipResources();
  mimlow::headless::HeadlessConfig config;
  config.duration = kFrame * static_cast<std::int64_t>(frames) + 10s;
  mimlow::headless::HeadlessHost host(std::move(config));
  osp::runtime::MemorySink log;
  osp::runtime::Session session(host, {res, &log, nullptr});
  QuitAtTheEnd events;
  events.loop = &session.Loop();
  host.Attach(session.Loop(), events);
  Osp::Ui::Controls::OverlayPanel panel;
  ASSERT_EQ(panel.Construct(Osp::Graphics::Rectangle(40, 0, 320, 240)), E_SUCCESS);
  Osp::Graphics::BufferInfo info;
  ASSERT_EQ(panel.GetBackgroundBufferInfo(info), E_SUCCESS);
  PlayWhenOpened listener;
  Osp::Media::Player player;
  listener.player = &player;
  ASSERT_EQ(player.Construct(listener, &info), E_SUCCESS);
  ASSERT_EQ(player.OpenFile(Osp::Base::String("/Res/Video/round.3GP"), true), E_SUCCESS);

  // Every presentation, seen after the task that made it.
  const osp::ui::VideoSurface& surface = *panel.GetInternals().surface;
  std::uint64_t seen = 0;
  std::uint64_t skipped = 0;      // presentations not one frame after the one before
  std::uint64_t outOfOrder = 0;   // frames whose index is not the next in the round
  std::uint64_t doubled = 0;      // tasks that presented more than one frame
  std::optional<Time> first, last;
  int lastIndex = kFramesPerRound - 1;
  std::vector<std::pair<int, mimlow::soak::MemorySample>> memory;
  osp::runtime::EventLoop& loop = session.Loop();
  loop.AfterEachTask([&] {
    const std::uint64_t shown = surface.FramesShown();
    if (shown == seen) return;
    if (shown != seen + 1) ++doubled;
    seen = shown;
    const Time now = loop.Now();
    if (last && now - *last != kFrame) ++skipped;
    if (!first) first = now;
    last = now;
    const int index = FrameIndexOf(surface.Frame()->Pixels());
    if (index != (lastIndex + 1) % kFramesPerRound) ++outOfOrder;
    lastIndex = index;
    if (index == 0 && (seen / kFramesPerRound) % 100 == 0) {
      memory.emplace_back(static_cast<int>(seen / kFramesPerRound), mimlow::soak::SampleMemory());
    }
    if (seen == frames) {
      // Half a frame more: nothing else may come before the next round's first frame is due.
      loop.PostAfter(kFrame / 2, [&loop] { loop.Quit(); });
    }
  });
  loop.Run();
  loop.AfterEachTask({});

  EXPECT_TRUE(listener.unexpected.empty()) << listener.unexpected.front();
  EXPECT_EQ(surface.FramesShown(), frames) << "rounds x frames per round";
  EXPECT_EQ(doubled, 0u);
  EXPECT_EQ(skipped, 0u) << "a presentation came other than one frame time after the one before";
  EXPECT_EQ(outOfOrder, 0u);
  ASSERT_TRUE(first && last);
  EXPECT_EQ(*last - *first, kFrame * static_cast<std::int64_t>(frames - 1));
  EXPECT_EQ(player.GetState(), Osp::Media::PLAYER_STATE_PLAYING);

  mimlow::soak::MemorySample early, late;
  for (const auto& [round, sample] : memory) {
    auto& half = round <= rounds / 2 ? early : late;
    half.rssBytes = std::max(half.rssBytes, sample.rssBytes);
    half.heapBytes = std::max(half.heapBytes, sample.heapBytes);
  }
  std::printf("clip loop: RSS max %.1f MiB in the first half, %.1f MiB in the second; heap in use %.1f / %.1f MiB\n",
              static_cast<double>(early.rssBytes) / kMiB, static_cast<double>(late.rssBytes) / kMiB,
              static_cast<double>(early.heapBytes) / kMiB, static_cast<double>(late.heapBytes) / kMiB);
  const auto tolerance = [](std::uint64_t bytes) { return bytes + std::max<std::uint64_t>(bytes / 50, 4u << 20); };
  if (mimlow::soak::ResidentSetTracksTheProgram()) {
    EXPECT_LE(late.rssBytes, tolerance(early.rssBytes));
  }
  EXPECT_LE(late.heapBytes, tolerance(early.heapBytes));
  player.Close();
  host.Detach();
  std::filesystem::remove_all(res);
}
