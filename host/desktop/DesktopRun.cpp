#include "DesktopRun.h"

#include <SDL_audio.h>

#include <cstdio>
#include <memory>

#include "AudioDevices.h"
#include "DesktopHost.h"
#include "RunSupport.h"

namespace mimlow::desktop {

namespace {

void PrintNames(const char* title, Direction direction) {
  const auto names = AudioDeviceNames(direction);
  const auto fallback = DefaultAudioDeviceName(direction);
  std::printf("%s:\n", title);
  if (names.empty()) std::printf("  (none)\n");
  for (const auto& name : names) std::printf("  %s%s\n", name.c_str(), name == fallback ? " (default)" : "");
}

}  // namespace

int RunDesktop(const Options& options, OspMainFunction entry) {
  bool ok = true;
  auto log = OpenOutputSink(options.log, ok);
  auto trace = OpenOutputSink(options.trace, ok);
  if (!ok) return 2;

  DesktopConfig config;
  config.window.scale = options.scale;
  config.window.fullscreen = options.fullscreen;
  config.micDevice = options.micDevice;
  config.speakerDevice = options.speakerDevice;
  config.microphoneOutage = DeviceOutage::FromSeconds(options.loseMicrophoneAt, options.restoreMicrophoneAt);
  config.speakerOutage = DeviceOutage::FromSeconds(options.loseSpeakerAt, options.restoreSpeakerAt);
  std::string error;
  auto host = DesktopHost::Create(config, error);
  if (!host) {
    std::fprintf(stderr, "mimlow: a display is set but %s (use --headless to run without one)\n", error.c_str());
    return 1;
  }

  return RunApplication(*host, options, entry, log.get(), trace.get());
}

int ListAudioDevices() {
  AudioSubsystem audio;
  if (!audio.Ok()) {
    std::fprintf(stderr, "mimlow: %s\n", audio.Error().c_str());
    return 1;
  }
  std::printf("Audio driver: %s\n", SDL_GetCurrentAudioDriver());
  PrintNames("Capture devices (--mic-device)", Direction::Capture);
  PrintNames("Playback devices (--speaker-device)", Direction::Playback);
  return 0;
}

}  // namespace mimlow::desktop
