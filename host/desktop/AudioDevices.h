// SDL's audio devices: the subsystem, the device names, and opening one by
// name with its negotiated format logged once.
#pragma once

#include <SDL_audio.h>

#include <optional>
#include <string>
#include <vector>

namespace mimlow::desktop {

// Keeps SDL's audio subsystem up while it lives (SDL counts the users).
class AudioSubsystem {
 public:
  AudioSubsystem();
  ~AudioSubsystem();
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

 private:
  bool ok_;
  std::string error_;
};

enum class Direction { Capture, Playback };

std::vector<std::string> AudioDeviceNames(Direction direction);

// Opens the named device (the default one when `name` is empty or unset),
// paused, with SDL converting to `wanted`; 0 and the reason when it cannot.
SDL_AudioDeviceID OpenAudioDevice(Direction direction, const std::optional<std::string>& name,
                                  const SDL_AudioSpec& wanted, std::string& error);

}  // namespace mimlow::desktop
