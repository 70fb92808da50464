// Player costs on the real clock: from OpenFile to OnPlayerOpened, to the
// first frame in the panel, and the CPU time per second of clip shown.
// Built and run by bench/player.sh.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "av/VideoWriter.h"
#include "osp/Controls.h"
#include "osp/Player.h"
#include "runtime/Session.h"
#include "ui/VideoSurface.h"

using namespace std::chrono;

namespace {

// A host with a real clock and waiter but no screen or sound devices. Pictures are dropped, and
// both stream openers return null with a reason, so the session runs in real time without capture
// or a speaker.
class RealHost final : public osp::runtime::Host {
 public:
  osp::runtime::Clock& GetClock() override { return clock_; }
  osp::runtime::Waiter& GetWaiter() override { return waiter_; }
  void Attach(osp::runtime::EventLoop&, osp::runtime::HostEvents&) override {}
  void Detach() override {}
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture>) override {}
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer&, std::string& e) override {
    e = "none";
    return nullptr;
  }
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer&, std::string& e) override {
    e = "none";
    return nullptr;
  }

 private:
  // Must stay above the waiter, which is built from it: members are initialised in the order they
  // are declared.
  osp::runtime::RealClock clock_;
  osp::runtime::RealWaiter waiter_{clock_};
};

// Passes on only the result of opening, through a function that main swaps between the rounds and
// the long showing. It must be set before the player opens a file, because calling an empty
// std::function throws.
struct Listener : Osp::Media::IPlayerEventListener {
  std::function<void(result)> opened;
  void OnPlayerOpened(result r) override { opened(r); }
  void OnPlayerEndOfClip() override {}
  void OnPlayerBuffering(int) override {}
  void OnPlayerErrorOccurred(Osp::Media::PlayerErrorReason) override {}
  void OnPlayerInterrupted() override {}
  void OnPlayerReleased() override {}
};

// User plus system time of the whole process, all threads included, in seconds. Whole seconds and
// microseconds are summed apart: 2 s and 250000 us give 2.25.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool WriteClip(const std::filesystem::path& path) {
  osp::av::VideoWriter writer;
  std::string error;
  if (!writer.Open(path, 320, 240, {osp::av::VideoCodec::Mpeg4, osp::av::VideoContainer::ThreeGp, true}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  // Forty frames 50 ms apart make a two-second clip at 20 frames per second. The first colour
  // value climbs by 6 a frame to 39 * 6 = 234, which still fits a byte.
  for (int i = 0; i < 40; ++i) {
    auto frame = osp::av::Image::Filled(320, 240, static_cast<std::uint8_t>(i * 6), 120, 200);
    for (int y = 0; y < 240; ++y)  // some detail for the encoder
      for (int x = (i * 7) % 40; x < 320; x += 40) frame.Pixel(x, y)[1] = 255;
    writer.WriteFrame(frame, milliseconds(i * 50), error);
  }
  std::vector<std::int16_t> tone(96000);
  // A sawtooth that repeats every 109 samples and runs from -5400 to 108 * 100 - 5400 = 5400, so
  // it is centred on zero.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 109) * 100 - 5400);
  writer.WriteAudio(tone, error);
  return writer.Close(error);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::stoi(argv[1]) : 20;
  const double showSeconds = argc > 2 ? std::stod(argv[2]) : 5;
  const auto dir = std::filesystem::temp_directory_path() / "mimlow-player-bench";
  // The session below takes this folder as its root, and the player's path /Res/Video/clip.3GP is
  // found in its Video folder.
  std::filesystem::create_directories(dir / "Video");
  if (!WriteClip(dir / "Video" / "clip.3GP")) return 1;

  RealHost host;
  osp::runtime::MemorySink log;  // no speaker here, and it says so
  osp::runtime::Session session(host, {dir, &log, nullptr});
  Osp::Ui::Controls::OverlayPanel panel;
  panel.Construct(Osp::Graphics::Rectangle(40, 0, 320, 240));
  Osp::Graphics::BufferInfo info;
  panel.GetBackgroundBufferInfo(info);
  // Made from the same buffer info that the player gets, so its frame count shows when the player
  // has put a picture in the panel.
  auto surface = osp::ui::VideoSurface::FromBufferInfo(info);
  Listener listener;
  Osp::Media::Player player;
  player.Construct(listener, &info);

  // Each round runs until its first frame is in the panel, so both times
  // are taken in every round.
  double openedTotal = 0, firstFrameTotal = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto start = steady_clock::now();
    const auto framesBefore = surface->FramesShown();
    // Captures this round's start time by reference, so it may only be called before the round
    // ends. A failed open or play ends the program, as the loop would otherwise wait for a frame
    // that never comes.
    listener.opened = [&](result r) {
      openedTotal += duration<double, std::milli>(steady_clock::now() - start).count();
      if (r != E_SUCCESS || player.Play() != E_SUCCESS) std::exit(1);
    };
    bool shown = false;
    session.Loop().AfterEachTask([&] {
      // Checked after every task of the loop. The count must have moved past this round's starting
      // value, since it runs on across rounds, and the flag keeps a round from being added twice.
      if (shown || surface->FramesShown() == framesBefore) return;
      shown = true;
      firstFrameTotal += duration<double, std::milli>(steady_clock::now() - start).count();
      session.Loop().Quit();
    });
    player.OpenFile(Osp::Base::String("/Res/Video/clip.3GP"), true);
    session.Loop().Run();
    // The hook refers to variables of this round, so it is removed before they go out of scope.
    session.Loop().AfterEachTask(nullptr);
    player.Close();
  }
  std::printf("OpenFile to OnPlayerOpened: %.2f ms (mean of %d)\n", openedTotal / rounds, rounds);
  std::printf("OpenFile to first frame in the panel: %.2f ms (mean of %d)\n", firstFrameTotal / rounds, rounds);

  // Replaces the last round's function, whose start time is gone. Looping keeps the short clip
  // going for the whole showing, five seconds by default.
  listener.opened = [&](result) {
    player.SetLooping(true);
    player.Play();
  };
  player.OpenFile(Osp::Base::String("/Res/Video/clip.3GP"), true);
  // Read before the loop runs, so work the loop does to open the clip counts towards the figure.
  const double cpuBefore = CpuSeconds();
  const auto framesBefore = surface->FramesShown();
  // Each new frame is turned into pixels, as showing it on a display does.
  auto looked = framesBefore;
  session.Loop().AfterEachTask([&] {
    // Many tasks bring no new frame; skipping those converts a frame once rather than after every
    // task.
    if (surface->FramesShown() == looked || !surface->Frame()) return;
    looked = surface->FramesShown();
    surface->Frame()->rgba();
  });
  session.Loop().PostAfter(duration_cast<nanoseconds>(duration<double>(showSeconds)), [&] { session.Loop().Quit(); });
  session.Loop().Run();
  // As an example, 0.25 s of CPU over a 5 s showing prints as 50 ms per second, and 100 new frames
  // as 20 frames per second.
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("showing a looping 320 x 240 clip with sound: %.1f ms CPU per second, %.1f frames per second\n",
              cpu * 1000 / showSeconds, static_cast<double>(surface->FramesShown() - framesBefore) / showSeconds);
  session.EndRun();
  return 0;
}
