#include "DesktopRun.h"

#include <SDL_audio.h>

#include <cstdio>
#include <memory>

#include "AudioDevices.h"
#include "DesktopHost.h"
#include "runtime/Session.h"

namespace mimlow::desktop {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<osp::runtime::FileSink> OpenSink(const std::optional<fs::path>& path, bool& ok) {
  if (!path) return nullptr;
  auto sink = std::make_unique<osp::runtime::FileSink>(*path);
  if (!sink->IsOpen()) {
    std::fprintf(stderr, "mimlow: %s\n", sink->Error().c_str());
    ok = false;
  }
  return sink;
}

int CallEntry(OspMainFunction entry, const Options& options) {
  std::vector<std::string> words = {"mimlow"};
  words.insert(words.end(), options.appArguments.begin(), options.appArguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return entry(static_cast<int>(words.size()), argv.data());
}

void PrintNames(const char* title, const std::vector<std::string>& names) {
  std::printf("%s:\n", title);
  if (names.empty()) std::printf("  (none)\n");
  for (const auto& name : names) std::printf("  %s\n", name.c_str());
}

}  // namespace

int RunDesktop(const Options& options, OspMainFunction entry) {
  bool ok = true;
  auto log = OpenSink(options.log, ok);
  auto trace = OpenSink(options.trace, ok);
  if (!ok) return 2;

  DesktopConfig config;
  config.window.scale = options.scale;
  config.window.fullscreen = options.fullscreen;
  config.micDevice = options.micDevice;
  config.speakerDevice = options.speakerDevice;
  std::string error;
  auto host = DesktopHost::Create(config, error);
  if (!host) {
    std::fprintf(stderr, "mimlow: a display is set but %s (use --headless to run without one)\n", error.c_str());
    return 1;
  }

  const fs::path res = options.res ? *options.res : DataDir() / "res";
  osp::runtime::Session session(*host, {res, log.get(), trace.get()});
  if (!session.GetResources().RootExists()) {
    std::fprintf(stderr, "mimlow: resource folder %s does not exist; the still picture and clips will be missing\n",
                 res.c_str());
  }
  return CallEntry(entry, options) == 0 ? 0 : 1;
}

int ListAudioDevices() {
  AudioSubsystem audio;
  if (!audio.Ok()) {
    std::fprintf(stderr, "mimlow: %s\n", audio.Error().c_str());
    return 1;
  }
  std::printf("Audio driver: %s\n", SDL_GetCurrentAudioDriver());
  PrintNames("Capture devices (--mic-device)", AudioDeviceNames(Direction::Capture));
  PrintNames("Playback devices (--speaker-device)", AudioDeviceNames(Direction::Playback));
  return 0;
}

}  // namespace mimlow::desktop
