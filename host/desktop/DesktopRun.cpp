#include "DesktopRun.h"

#include <SDL_audio.h>
#include <SDL_events.h>
#include <SDL_hints.h>

#include <cstdio>
#include <memory>

#include "AudioDevices.h"
#include "DesktopHost.h"
#include "DesktopLog.h"
#include "WindowSettings.h"
#include "OutputLocks.h"
#include "RunSupport.h"
#include "SignalWatcher.h"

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
  std::string error;
  OutputLocks locks;
  const auto outputs = LogAndTraceOutputs(options);
  if (!CheckOutputs(outputs, {}, ResourceFolder(options), error) || !locks.Lock(outputs, error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    return 2;
  }
  // The window opens as it was left, unless the command line says otherwise.
  const auto settingsFile = WindowSettingsFile();
  const WindowSettings remembered = LoadWindowSettings(settingsFile);
  DesktopConfig config;
  config.window.scale = options.scale;
  config.window.rememberedScale = remembered.scale;
  config.window.fullscreen = options.fullscreen || (!options.windowed && remembered.fullscreen.value_or(false));
  config.volumeStep = remembered.volume.value_or(Volume::kSteps);
  config.muted = remembered.muted.value_or(false);
  config.micDevice = options.micDevice;
  config.speakerDevice = options.speakerDevice;
  config.microphoneOutage = DeviceOutage::FromSeconds(options.loseMicrophoneAt, options.restoreMicrophoneAt);
  config.speakerOutage = DeviceOutage::FromSeconds(options.loseSpeakerAt, options.restoreSpeakerAt);
  // The signals are the watcher's below, not SDL's: SDL would leave SIGHUP
  // and SIGQUIT to end the process on the spot.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  auto host = DesktopHost::Create(config, error);
  if (!host) {
    std::fprintf(stderr, "mimlow: a display is set but %s (use --headless to run without one)\n", error.c_str());
    return 1;
  }
  // The window's log and trace are watched as they grow, so they are
  // written in place, opened only once the start can no longer be refused.
  bool ok = true;
  std::string logWarning;
  auto log = DesktopLog::Open(options.log, options.verbose, error, logWarning);
  if (!log) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    ok = false;
  } else if (!logWarning.empty()) {
    std::fprintf(stderr, "mimlow: %s\n", logWarning.c_str());
  }
  auto trace = OpenOutputSink(options.trace, ok, osp::runtime::FileSink::Mode::Live);
  if (!ok) return 2;
  // A log that can no longer be written, and a signal that asks the program
  // to end (a terminal that closed, Ctrl+C, a logout), end the run as closing
  // the window does: a recording running is finished, not lost.
  const auto quit = [] {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  };
  for (osp::runtime::FileSink* sink : {log->File(), trace.get()}) {
    if (sink) sink->OnFailure([quit](const std::string&) { quit(); });
  }
  int status = 0;
  int signal = 0;
  {
    SignalWatcher signals({SIGINT, SIGTERM, SIGHUP, SIGQUIT}, quit);
    status = RunApplication(*host, options, entry, log.get(), trace.get());
    signal = signals.Received();
  }
  if (signal) std::fprintf(stderr, "mimlow: %s: ended as when the window is closed\n", SignalName(signal));
  // What the command line chose for this run only is not kept.
  WindowSettings left = remembered;
  if (!options.scale) left.scale = host->GetWindow().Scale();
  if (!options.fullscreen && !options.windowed) left.fullscreen = host->GetWindow().IsFullscreen();
  // The volume is written once it was changed.
  const Volume& volume = host->GetVolume();
  if (volume.Step() != config.volumeStep || volume.Muted() != config.muted) {
    left.volume = volume.Step();
    left.muted = volume.Muted();
  }
  if (left != remembered && !SaveWindowSettings(settingsFile, left, error)) {
    std::fprintf(stderr, "mimlow: the window's size and volume are not remembered: %s\n", error.c_str());
  }
  FinishOutputSink(log->File(), ok);
  FinishOutputSink(trace.get(), ok);
  return ok ? status : 1;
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
