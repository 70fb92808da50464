// The real application, headless, through a long seeded stream of use on the
// virtual clock: after every event the mimic cycle, the playback device and
// the still picture must be as they may be, and memory must stay flat.
//
//   MIMLOW_SOAK_SEED   the stream's seed (default 1)
//   MIMLOW_SOAK_HOURS  virtual hours to run (default 1)
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "AppRun.h"
#include "LogWatch.h"
#include "MemoryProbe.h"
#include "MimicWatch.h"
#include "SoakEvents.h"

using namespace mimlow::soak;
using mimlow::test::AppRun;
using mimlow::test::Seconds;

namespace {

// One virtual hour gives 120 samples.
constexpr double kProbeEvery = 30;  // seconds of virtual time between memory samples
constexpr double kMiB = 1024.0 * 1024.0;

// Unset or empty gives 1; text that does not start with a number gives 0, which is a usable seed
// too.
std::uint64_t SeedFromEnvironment() {
  const char* text = std::getenv("MIMLOW_SOAK_SEED");
  return text && *text ? std::strtoull(text, nullptr, 10) : 1;
}

// Zero, negative, NaN and unreadable values all fail the comparison and give one hour, so the
// length is always positive.
double HoursFromEnvironment() {
  const char* text = std::getenv("MIMLOW_SOAK_HOURS");
  const double hours = text && *text ? std::strtod(text, nullptr) : 1.0;
  return hours > 0 ? hours : 1.0;
}

// readlink writes no terminating zero, so the string is built from the returned length. The path
// goes into the command for repeating the run; if it cannot be read, a plain name stands in.
std::string ThisProgram() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("soak_tests");
}

void Deliver(const SoakEvent& e, osp::runtime::HostEvents& host, AppRun& app) {
  using osp::runtime::KeyPhase;
  using osp::runtime::TouchPhase;
  switch (e.kind) {
    case EventKind::Touch:
    case EventKind::TouchHot: host.OnTouch(TouchPhase::Down, e.x, e.y); break;
    case EventKind::Key: host.OnKey(KeyPhase::Down, e.key); break;
    case EventKind::Background: host.OnBackground(); break;
    case EventKind::Foreground: host.OnForeground(); break;
    case EventKind::ScreenOff: host.OnScreenOff(); break;
    case EventKind::ScreenOn: host.OnScreenOn(); break;
    case EventKind::LoudSound:
    case EventKind::QuietSound: {
      auto& microphone = app.Host().GetMicrophone();
      microphone.Forget(Seconds(e.at));
      // The samples are made only now, when the burst is due: 25 s of sound is 800,000 bytes, too
      // much to hold for every sound event of a long run.
      microphone.Place(Seconds(e.at), BurstSamples(e));
      break;
    }
  }
}

// The release of a touch or key, a moment after it went down.
void Release(const SoakEvent& e, osp::runtime::HostEvents& host) {
  // Goes up at the same point where it went down; other kinds of event have no release and do
  // nothing here.
  if (e.kind == EventKind::Touch || e.kind == EventKind::TouchHot) host.OnTouch(osp::runtime::TouchPhase::Up, e.x, e.y);
  if (e.kind == EventKind::Key) host.OnKey(osp::runtime::KeyPhase::Up, e.key);
}

// The highest values seen in each half of the run. Resident set and heap are tracked apart, so the
// two peaks of a half may come from different samples.
struct Peaks {
  MemorySample first, second;
};

Peaks PeaksOfHalves(const std::vector<std::pair<double, MemorySample>>& samples, double length) {
  Peaks p;
  for (const auto& [t, s] : samples) {
    // A sample exactly at the middle belongs to the second half: in a one-hour run 30 to 1770 s
    // makes 59 samples in the first, 1800 to 3600 s makes 61 in the second.
    MemorySample& half = t < length / 2 ? p.first : p.second;
    half.rssBytes = std::max(half.rssBytes, s.rssBytes);
    half.heapBytes = std::max(half.heapBytes, s.heapBytes);
  }
  return p;
}

}  // namespace

TEST(Soak, TheApplicationKeepsItsInvariantsThroughASeededStreamOfUse) {
  const std::uint64_t seed = SeedFromEnvironment();
  const double hours = HoursFromEnvironment();
  const double length = hours * 3600;
  std::ostringstream words;
  words << "MIMLOW_SOAK_SEED=" << seed << " MIMLOW_SOAK_HOURS=" << hours << " " << ThisProgram();
  const std::string repeat = words.str();
  std::printf("soak: seed %llu, %g virtual hours\nsoak: repeat with: %s\n", static_cast<unsigned long long>(seed),
              hours, repeat.c_str());
  // Flushed before the run starts, so the seed is already out if the run crashes or hangs.
  std::fflush(stdout);
  SCOPED_TRACE("soak seed " + std::to_string(seed) + "; repeat with: " + repeat);

  // The speaker heard back through a room of the seed's choosing.
  std::mt19937_64 room(seed);
  // The echo has an engine of its own, so its draws do not shift the event stream made from the
  // same seed. Inside braces the gain is drawn before the delay, an order the language guarantees.
  const mimlow::headless::EchoSettings echo{std::uniform_real_distribution<double>(0, 2)(room),
                                            std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 60)(room))};
  std::printf("soak: echo %.2f:%lld\n", echo.gain,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(echo.delay).count()));

  // Both are declared before app, which is given their addresses, so they are destroyed after it.
  MimicWatch watch;
  LogWatch log;
  // The run lasts one second beyond the stream, which leaves room for the last release, the last
  // memory sample and the end marker at length.
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res",
              .duration = length + 1,
              .keepSpeakerSamples = false,  // a day of sound would not fit in memory
              .echo = echo,
              .log = &log,
              .trace = &watch});

  const std::vector<SoakEvent> events = MakeSoakEvents(seed, length);
  for (const SoakEvent& e : events) {
    // The check comes straight after delivery, in the same callback, in addition to the one after
    // each loop task set up below.
    app.Input(e.at, [&app, &watch, e](osp::runtime::HostEvents& host) {
      Deliver(e, host, app);
      watch.Check();
    });
    if (e.kind == EventKind::Touch || e.kind == EventKind::TouchHot || e.kind == EventKind::Key) {
      // Events can be as little as 0.05 s apart, so another event may arrive between a press and
      // its release.
      app.Input(e.at + 0.1, [e](osp::runtime::HostEvents& host) { Release(e, host); });
    }
  }
  // Registered from a callback at time 0, inside the run, where the current session and its loop
  // are at hand.
  app.At(0, [&watch] { osp::runtime::Session::Current()->Loop().AfterEachTask([&watch] { watch.Check(); }); });

  std::vector<std::pair<double, MemorySample>> memory;
  // Space is taken up front, 122 entries for one hour, so that storing samples does not itself
  // reallocate and show up in the heap being measured.
  memory.reserve(static_cast<size_t>(length / kProbeEvery) + 2);
  for (double t = kProbeEvery; t <= length; t += kProbeEvery) {
    app.At(t, [&memory, t] { memory.emplace_back(t, SampleMemory()); });
  }
  bool reachedEnd = false;
  // Tells a run that got through the whole stream from one that ended early yet returned 0.
  app.At(length, [&reachedEnd] { reachedEnd = true; });

  const auto wallStart = std::chrono::steady_clock::now();
  const int status = app.Run();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  const MimicCounts& counts = watch.Counts();
  const Peaks peaks = PeaksOfHalves(memory, length);
  std::printf(
      "soak: %.1f s wall for %g virtual hours; %zu events, %llu utterances, %llu replays, %llu clips, "
      "%llu checks, %llu log records (%llu errors)\n",
      wall, hours, events.size(), static_cast<unsigned long long>(counts.utterances),
      static_cast<unsigned long long>(counts.replays), static_cast<unsigned long long>(counts.clips),
      static_cast<unsigned long long>(counts.checks), static_cast<unsigned long long>(log.Lines()),
      static_cast<unsigned long long>(log.Errors()));
  std::printf("soak: RSS max %.1f MiB in the first half, %.1f MiB in the second; heap in use max %.1f / %.1f MiB\n",
              static_cast<double>(peaks.first.rssBytes) / kMiB, static_cast<double>(peaks.second.rssBytes) / kMiB,
              static_cast<double>(peaks.first.heapBytes) / kMiB, static_cast<double>(peaks.second.heapBytes) / kMiB);
  // Error records are only reported; no expectation below depends on their number.
  if (log.Errors() > 0) std::printf("soak: first error record: %s\n", log.FirstError().c_str());
  std::fflush(stdout);

  if (watch.Failure()) std::printf("soak: FAILED with seed %llu; repeat with: %s\n", static_cast<unsigned long long>(seed), repeat.c_str());
  // The message is evaluated only when the expectation fails, so the empty optional of a good run
  // is not dereferenced.
  EXPECT_FALSE(watch.Failure().has_value()) << *watch.Failure();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(reachedEnd) << "the run stopped before its end";
  EXPECT_TRUE(log.Finished()) << "the application did not finish";
  // Without a replay or a clip the rules about them would have held with nothing to test.
  EXPECT_GT(counts.replays, 0u);
  EXPECT_GT(counts.clips, 0u);
  // Flat: whatever the second half holds, the first held too, give or take
  // a little for the allocator's own book-keeping.
  ASSERT_GE(memory.size(), 2u);
  // Allows 2 percent or 4 MiB, whichever is more: a first peak of 100 MiB may become 104, one of
  // 300 MiB may become 306. The two are equal at 200 MiB.
  const auto tolerance = [](std::uint64_t bytes) { return bytes + std::max<std::uint64_t>(bytes / 50, 4u << 20); };
  if (ResidentSetTracksTheProgram()) {
    EXPECT_LE(peaks.second.rssBytes, tolerance(peaks.first.rssBytes)) << "resident memory grew";
  }
  // Checked in every build, as the heap count leaves out the sanitizer's own overhead.
  EXPECT_LE(peaks.second.heapBytes, tolerance(peaks.first.heapBytes)) << "heap in use grew";
}
