/*
 * Draws a whole run's events from one random engine, and turns a single sound event into samples
 * on demand. A sound event carries only a seed and a length, so the stream stays small and the
 * same burst can be rebuilt at any time. Every draw moves the engine on, so adding, removing or
 * reordering draws changes all later events for a given seed.
 */
#include "SoakEvents.h"

#include <random>
#include <sstream>

#include "osp/Controls.h"

namespace mimlow::soak {

namespace {

struct Area {
  int xFrom, xTo, yFrom, yTo;
};

// Horn, neck, udder; both bounds belong to a region.
constexpr Area kHotRegions[] = {{52, 95, 77, 162}, {172, 215, 62, 183}, {285, 370, 80, 160}};

// Weights are relative and need no fixed sum; those below add up to 80, so a weight of 20 is a
// quarter of all events.
struct Weighted {
  EventKind kind;
  int weight;
};

// Touches and sound dominate, as in use; lifecycle changes are rarer.
constexpr Weighted kMix[] = {
    {EventKind::Touch, 20},     {EventKind::TouchHot, 20},   {EventKind::Key, 6},
    {EventKind::Background, 3}, {EventKind::Foreground, 3},  {EventKind::ScreenOff, 2},
    {EventKind::ScreenOn, 2},   {EventKind::LoudSound, 18},  {EventKind::QuietSound, 6},
};

int Between(std::mt19937_64& rng, int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

}  // namespace

std::vector<SoakEvent> MakeSoakEvents(std::uint64_t seed, double length) {
  std::mt19937_64 rng(seed);
  std::vector<int> weights;
  for (const Weighted& w : kMix) weights.push_back(w.weight);
  // Yields an index into kMix, which holds as long as the weights are pushed in the table's order.
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  // Mostly quick successions, sometimes long pauses that let the idle clips come.
  std::exponential_distribution<double> gap(1.0 / 6.0);

  std::vector<SoakEvent> events;
  // Gaps average 6 s on top of a fixed 0.05 s, so an hour brings about 600 events and no two are
  // closer than 0.05 s.
  for (double t = 1.0 + gap(rng); t < length; t += 0.05 + gap(rng)) {
    SoakEvent e;
    e.at = t;
    e.kind = kMix[pick(rng)].kind;
    switch (e.kind) {
      case EventKind::Touch:
        e.x = Between(rng, 0, 399);
        e.y = Between(rng, 0, 239);
        break;
      case EventKind::TouchHot: {
        // Each region is equally likely whatever its size.
        const Area& a = kHotRegions[Between(rng, 0, 2)];
        e.x = Between(rng, a.xFrom, a.xTo);
        e.y = Between(rng, a.yFrom, a.yTo);
        break;
      }
      // Between includes both ends, hence KEY_MAX - 1.
      case EventKind::Key: e.key = Between(rng, Osp::Ui::KEY_SIDE_UP, Osp::Ui::KEY_MAX - 1); break;
      case EventKind::LoudSound:
      case EventKind::QuietSound:
        e.seconds = Between(rng, 1, 25);
        e.noise = rng();
        break;
      default: break;
    }
    events.push_back(e);
  }
  return events;
}

std::vector<std::uint8_t> BurstSamples(const SoakEvent& event) {
  std::mt19937_64 rng(event.noise);
  const bool loud = event.kind == EventKind::LoudSound;
  // Loud sound ranges over every value; each tenth of a second holds at
  // least one sample outside the quiet band, so every buffer counts as loud.
  std::uniform_int_distribution<int> value(loud ? 0 : 80, loud ? 255 : 176);
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(event.seconds) * 32000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // At 32000 samples a second, 3200 is a tenth of a second; the first sample of each tenth is
    // forced to 10, well below 80. The distribution works on int because the standard does not
    // allow it on 8-bit types.
    samples[i] = static_cast<std::uint8_t>(loud && i % 3200 == 0 ? 10 : value(rng));
  }
  return samples;
}

std::string Describe(const SoakEvent& e) {
  std::ostringstream out;
  out.precision(3);
  out << std::fixed << e.at << " ";
  switch (e.kind) {
    case EventKind::Touch: out << "touch " << e.x << " " << e.y; break;
    case EventKind::TouchHot: out << "touch (hot) " << e.x << " " << e.y; break;
    case EventKind::Key: out << "key " << e.key; break;
    case EventKind::Background: out << "background"; break;
    case EventKind::Foreground: out << "foreground"; break;
    case EventKind::ScreenOff: out << "screen-off"; break;
    case EventKind::ScreenOn: out << "screen-on"; break;
    case EventKind::LoudSound: out << "loud sound for " << e.seconds << " s"; break;
    case EventKind::QuietSound: out << "quiet sound for " << e.seconds << " s"; break;
  }
  return out.str();
}

}  // namespace mimlow::soak
