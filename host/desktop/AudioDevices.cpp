#include "AudioDevices.h"

#include <SDL.h>
#include <alsa/error.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "SoundServerHint.h"
#include "osp/Log.h"

namespace mimlow::desktop {

namespace {

const char* Noun(Direction d) { return d == Direction::Capture ? "microphone" : "speaker"; }

std::string FormatName(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_U8: return "unsigned 8-bit";
    case AUDIO_S8: return "signed 8-bit";
    case AUDIO_S16LSB: return "signed 16-bit little-endian";
    case AUDIO_S16MSB: return "signed 16-bit big-endian";
    case AUDIO_S32LSB: return "signed 32-bit little-endian";
    case AUDIO_F32LSB: return "32-bit float little-endian";
    default: return "format " + std::to_string(f);
  }
}

// The formats are the same at every open, so they are told only the first time.
void LogOnce(Direction direction, const std::string& device, const SDL_AudioSpec& spec) {
  static std::atomic<bool> told[2];
  if (told[direction == Direction::Capture ? 0 : 1].exchange(true)) return;
  AppLog("%s \"%s\" on %s: %d Hz, %s, %d channel(s), buffers of %u frames (%u bytes)", Noun(direction),
         device.c_str(), SDL_GetCurrentAudioDriver(), spec.freq, FormatName(spec.format).c_str(), spec.channels,
         static_cast<unsigned>(spec.samples), static_cast<unsigned>(spec.size));
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "\"" : ", \"") + n + "\"";
  return out.empty() ? "none" : out;
}

}  // namespace

namespace {

// What the sound server may hold of a speaker stream: most of the latency
// a sound has between the speaker and the ear, and room for a wake-up of
// SDL's thread late by 25 ms (its buffers are of 5 ms). With every core
// busy, 20 ms let clips' sound break up; 30 ms did not.
constexpr const char* kServerLatencyMs = "30";

// Whether the latency in the environment is ours rather than the user's;
// read before InitAudio first sets it.
bool LatencyIsOurs() {
  static const bool ours = std::getenv("PULSE_LATENCY_MSEC") == nullptr;
  return ours;
}

// ALSA's library prints its complaints itself (eight lines for each device
// SDL tries on a machine without a card); the reason reaches the user once,
// through SDL's error, as one line.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// How the sound server lists our streams (a user's environment may say
// otherwise), and the icon the desktop entry names.
bool InitAudio() {
  snd_lib_error_set_handler(&QuietAlsa);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Mimlow", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game", SDL_HINT_DEFAULT);
  // SDL 2.26 gives PulseAudio neither the icon nor the role; its client
  // library takes them from the environment.
  setenv("PULSE_PROP_application.icon_name", "mimlow", 0);
  setenv("PULSE_PROP_media.role", "game", 0);
  // SDL 2.26 lets PulseAudio hold little more than one device buffer, so a
  // wake-up of SDL's thread a few milliseconds late is heard as a gap. The
  // client library takes a longer latency from the environment.
  if (LatencyIsOurs()) setenv("PULSE_LATENCY_MSEC", kServerLatencyMs, 0);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

}  // namespace

AudioSubsystem::AudioSubsystem() : ok_(InitAudio()) {
  if (!ok_) error_ = "no sound: " + AudioFailureReason();
}

AudioSubsystem::~AudioSubsystem() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSubsystem::Restart() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ok_ = InitAudio();
  error_ = ok_ ? std::string() : std::string("no sound: ") + SDL_GetError();
}

std::vector<std::string> AudioDeviceNames(Direction direction) {
  const int capture = direction == Direction::Capture;
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, capture)) names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> DefaultAudioDeviceName(Direction direction) {
  char* name = nullptr;
  SDL_AudioSpec spec{};
  if (SDL_GetDefaultAudioInfo(&name, &spec, direction == Direction::Capture) != 0 || !name) return std::nullopt;
  std::string found(name);
  SDL_free(name);
  return found;
}

namespace {
// "Name (2)" -> "Name"; other names as they are.
std::string WithoutCopyNumber(const std::string& name) {
  const auto open = name.rfind(" (");
  if (open == std::string::npos || name.size() < open + 4 || name.back() != ')') return name;
  const std::string digits = name.substr(open + 2, name.size() - open - 3);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return name;
  return name.substr(0, open);
}
}  // namespace

std::optional<std::string> MatchDeviceName(const std::string& wanted, const std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), wanted) != names.end()) return wanted;
  const std::string base = WithoutCopyNumber(wanted);
  for (const auto& name : names) {
    if (WithoutCopyNumber(name) == base) return name;
  }
  return std::nullopt;
}

SDL_AudioDeviceID OpenAudioDevice(Direction direction, const std::optional<std::string>& name,
                                  const SDL_AudioSpec& wanted, SDL_AudioSpec& have, std::string& error) {
  std::optional<std::string> device;
  if (name && !name->empty()) {
    const auto names = AudioDeviceNames(direction);
    device = MatchDeviceName(*name, names);
    if (!device) {
      error = std::string("no ") + Noun(direction) + " named \"" + *name + "\" (there are: " + Join(names) + ")";
      return 0;
    }
  }
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, direction == Direction::Capture ? "Listening" : "Voice and clips",
                          SDL_HINT_DEFAULT);
  have = {};
  // The client library applies its latency to a recording too, as the size
  // of what the server sends at once: the speaker's 30 ms would wake SDL's
  // capture thread 33 times a second. A microphone asks for its own period
  // instead, as SDL would without the variable. The variable stays set, so
  // only its value changes, never the environment's array that other
  // threads may be reading.
  const bool ownPeriod = direction == Direction::Capture && LatencyIsOurs();
  if (ownPeriod) {
    const int ms = std::max(1, wanted.samples * 1000 / std::max(1, wanted.freq));
    setenv("PULSE_LATENCY_MSEC", std::to_string(ms).c_str(), 1);
  }
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(device ? device->c_str() : nullptr, direction == Direction::Capture, &wanted, &have, 0);
  if (ownPeriod) setenv("PULSE_LATENCY_MSEC", kServerLatencyMs, 1);
  if (id == 0) {
    error = std::string("cannot open the ") + Noun(direction) + (device ? " \"" + *device + "\"" : std::string()) +
            ": " + AudioFailureReason();
    return 0;
  }
  LogOnce(direction, device ? *device : "default", have);
  return id;
}

std::size_t ServerLatencyFrames(int rate) {
  const char* driver = SDL_GetCurrentAudioDriver();
  const char* latency = std::getenv("PULSE_LATENCY_MSEC");
  if (!driver || std::string_view(driver) != "pulseaudio" || !latency) return 0;
  char* end = nullptr;
  const long ms = std::strtol(latency, &end, 10);
  if (end == latency || *end != '\0' || ms <= 0 || ms > 10'000) return 0;
  return static_cast<std::size_t>(ms) * static_cast<std::size_t>(rate) / 1000;
}

bool DriverMixesIntoRunningOutput() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver) return true;
  const std::string_view name(driver);
  return name != "disk" && name != "dummy";
}

bool AudioDeviceOpens(Direction direction, const std::optional<std::string>& name) {
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec have{};
  std::string error;
  const SDL_AudioDeviceID id = OpenAudioDevice(direction, name, wanted, have, error);
  if (id != 0) SDL_CloseAudioDevice(id);
  return id != 0;
}

}  // namespace mimlow::desktop
