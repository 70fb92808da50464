// What the page (web/page.js) calls, on its own thread: input, visibility,
// and the speaker's and microphone's reports. Everything goes to the loop as
// a task; nothing here touches the application.
#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "PageEvents.h"
#include "WebKeys.h"

namespace mimlow::web {
namespace {

// Each call loads this once and works with that copy, so its null check and its use see the same
// host.
std::atomic<WebHost*> pageHost{nullptr};

// Any number other than 0 or 1 lifts the finger.
osp::runtime::TouchPhase ToTouchPhase(int phase) {
  switch (phase) {
    case 0: return osp::runtime::TouchPhase::Down;
    case 1: return osp::runtime::TouchPhase::Move;
    default: return osp::runtime::TouchPhase::Up;
  }
}

}  // namespace

void ConnectPage(WebHost* host) { pageHost.store(host); }

}  // namespace mimlow::web

using mimlow::web::pageHost;
using mimlow::web::WebHost;
using osp::runtime::HostEvents;

extern "C" {

EMSCRIPTEN_KEEPALIVE void mimlow_touch(int phase, int x, int y) {
  WebHost* host = pageHost.load();
  if (!host) return;
  const auto touch = mimlow::web::ToTouchPhase(phase);
  host->PostEvent([=](HostEvents& events) { events.OnTouch(touch, x, y); });
}

// Returns 1 when the key was posted, and 0 when there is no host or the key has no code. The text
// is looked up here, so the task carries the code and not the page's pointer.
EMSCRIPTEN_KEEPALIVE int mimlow_key(int down, const char* key) {
  WebHost* host = pageHost.load();
  const auto code = mimlow::web::PhoneKeyFor(key ? key : "");
  if (!host || !code) return 0;
  const auto phase = down ? osp::runtime::KeyPhase::Down : osp::runtime::KeyPhase::Up;
  host->PostEvent([=](HostEvents& events) { events.OnKey(phase, *code); });
  return 1;
}

EMSCRIPTEN_KEEPALIVE void mimlow_visible(int visible) {
  WebHost* host = pageHost.load();
  if (!host) return;
  host->PostEvent([=](HostEvents& events) {
    if (visible) {
      events.OnForeground();
    } else {
      events.OnBackground();
    }
  });
}

// Counts of zero or less are dropped and a negative latency becomes 0, because a negative int cast
// to size_t would turn into a huge number.
EMSCRIPTEN_KEEPALIVE void mimlow_rendered(int stream, int samples, int latency) {
  WebHost* host = pageHost.load();
  if (host && samples > 0) {
    host->PostRendered(stream, static_cast<std::size_t>(samples), static_cast<std::size_t>(std::max(0, latency)));
  }
}

// Takes the page's malloc'd samples and frees them; the last of them was
// heard ageMs ago.
EMSCRIPTEN_KEEPALIVE void mimlow_captured(int stream, std::uint8_t* samples, int count, double ageMs) {
  WebHost* host = pageHost.load();
  // Milliseconds become seconds, held to between 0 and 10: 250 gives 0.25 and 60000 gives 10. NaN
  // has to be caught first, since clamp would let it through.
  const auto age = osp::runtime::FromSeconds(std::isfinite(ageMs) ? std::clamp(ageMs, 0.0, 10000.0) / 1000 : 0);
  if (host && samples && count > 0) host->PostCaptured(stream, std::vector<std::uint8_t>(samples, samples + count), age);
  // The vector has its own copy by now. The free happens on every path, also without a host,
  // because the block came with the call.
  std::free(samples);
}

EMSCRIPTEN_KEEPALIVE void mimlow_capture_lost(int stream, const char* reason) {
  WebHost* host = pageHost.load();
  if (host) host->PostCaptureLost(stream, reason ? reason : "the microphone stopped");
}

EMSCRIPTEN_KEEPALIVE void mimlow_microphone_refused(const char* reason) {
  WebHost* host = pageHost.load();
  // An empty reason is replaced too, unlike for a lost capture: the host takes an empty stored
  // reason to mean that the microphone was not refused.
  if (host) host->RefuseMicrophone(reason && *reason ? reason : "the microphone was refused");
}

// Until this call OpenPlayback fails, so it is what lets the speaker open.
EMSCRIPTEN_KEEPALIVE void mimlow_sound_started(int latency) {
  WebHost* host = pageHost.load();
  if (host) host->SoundStarted(static_cast<std::size_t>(std::max(0, latency)));
}

}  // extern "C"
