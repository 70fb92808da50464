#include "AudioDevices.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

#include "DeviceCloser.h"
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

int subsystemUsers = 0;  // the event thread's alone

}  // namespace

AudioSubsystem::AudioSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
  if (!ok_) error_ = std::string("no sound: ") + SDL_GetError();
  if (ok_) ++subsystemUsers;
}

AudioSubsystem::~AudioSubsystem() {
  if (!ok_) return;
  // The last user takes the subsystem down, and every device with it: none
  // may be closing then.
  if (--subsystemUsers == 0) DeviceCloser::Drain();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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

SDL_AudioDeviceID OpenAudioDevice(Direction direction, const std::optional<std::string>& name,
                                  const SDL_AudioSpec& wanted, std::string& error) {
  const bool chosen = name && !name->empty();
  if (chosen) {
    const auto names = AudioDeviceNames(direction);
    if (std::find(names.begin(), names.end(), *name) == names.end()) {
      error = std::string("no ") + Noun(direction) + " named \"" + *name + "\" (there are: " + Join(names) + ")";
      return 0;
    }
  }
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(chosen ? name->c_str() : nullptr, direction == Direction::Capture, &wanted, &have, 0);
  if (id == 0) {
    error = std::string("cannot open the ") + Noun(direction) + (chosen ? " \"" + *name + "\"" : std::string()) +
            ": " + SDL_GetError();
    return 0;
  }
  LogOnce(direction, chosen ? *name : "default", have);
  return id;
}

}  // namespace mimlow::desktop
