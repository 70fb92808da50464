// SDL's audio devices: the subsystem, the device names, and opening one by
// name with its negotiated format logged once.
#pragma once

#include <SDL_audio.h>

#include <cstddef>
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
  // Stops and starts SDL's audio again, which then lists the devices
  // afresh; only when no one else keeps it up (SDL counts the users).
  void Restart();
  const std::string& Error() const { return error_; }

 private:
  bool ok_;
  std::string error_;
};

enum class Direction { Capture, Playback };

std::vector<std::string> AudioDeviceNames(Direction direction);
// The default device's name, when the driver tells it.
std::optional<std::string> DefaultAudioDeviceName(Direction direction);

// The device among `names` that `wanted` means: the same name, or failing
// that the same name once the " (2)" that SDL adds to a device that came
// back (or to a second device of the same name) is set aside on both sides.
std::optional<std::string> MatchDeviceName(const std::string& wanted, const std::vector<std::string>& names);

// Opens the named device (the default one when `name` is empty or unset),
// paused, with SDL converting to `wanted`; 0 and the reason when it cannot.
// `have` is what the device was opened with.
SDL_AudioDeviceID OpenAudioDevice(Direction direction, const std::optional<std::string>& name,
                                  const SDL_AudioSpec& wanted, SDL_AudioSpec& have, std::string& error);

// How long the sound server holds what a stream gives it before it is
// heard, in frames at `rate`; 0 when the driver does not say.
std::size_t ServerLatencyFrames(int rate);

// Whether the driver may mix a new stream into an output that is already
// running, so that the stream's first frames can go unheard: true for all
// but the drivers that write what they are given straight to a file or
// nowhere (SDL's disk and dummy drivers). ALSA counts as one, since its
// default device is a sound server's on most desktops.
bool DriverMixesIntoRunningOutput();

// Whether the device could be opened now (it is opened and closed again).
bool AudioDeviceOpens(Direction direction, const std::optional<std::string>& name);

}  // namespace mimlow::desktop
