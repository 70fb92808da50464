#include "HeadlessRun.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "HeadlessHost.h"
#include "RunSupport.h"
#include "runtime/Logger.h"
#include "av/AudioFileDecoder.h"

namespace mimlow::headless {

namespace fs = std::filesystem;

namespace {

// Decodes every sound the microphone will hear, before the run starts, so an
// unreadable file stops the launcher instead of leaving the microphone silent.
bool LoadSounds(const Options& options, HeadlessConfig& config) {
  auto place = [&](const fs::path& file, osp::runtime::Time at) {
    std::string error;
    auto samples = osp::av::DecodeAudioFileU8Mono(file, osp::runtime::kCaptureRate, error);
    if (!samples) {
      std::fprintf(stderr, "mimlow: %s\n", error.c_str());
      return false;
    }
    config.microphone.Place(at, std::move(*samples));
    return true;
  };
  if (options.mic && !place(*options.mic, osp::runtime::Time{0})) return false;
  for (const ScriptEvent& event : config.script.events) {
    if (event.command == Command::Say && !place(event.file, event.at)) return false;
  }
  return true;
}

}  // namespace

int RunHeadless(const Options& options, OspMainFunction entry) {
  HeadlessConfig config;
  config.duration = osp::runtime::Duration(std::llround(options.durationSeconds * 1e9));
  config.tickOrigin = options.tickOrigin;
  if (options.echo) {
    std::string error;
    config.echo = EchoSettings::Parse(*options.echo, error);
    if (!config.echo) {
      std::fprintf(stderr, "mimlow: %s\n", error.c_str());
      return 2;
    }
  }
  if (options.script) {
    std::string error;
    auto script = LoadScript(*options.script, error);
    if (!script) {
      std::fprintf(stderr, "mimlow: %s\n", error.c_str());
      return 2;
    }
    config.script = std::move(*script);
  }
  if (!LoadSounds(options, config)) return 2;
  config.noMicrophone = options.noMicrophone;
  config.noSpeaker = options.noSpeaker;
  config.microphoneOutage = DeviceOutage::FromSeconds(options.loseMicrophoneAt, options.restoreMicrophoneAt);
  config.speakerOutage = DeviceOutage::FromSeconds(options.loseSpeakerAt, options.restoreSpeakerAt);
  config.speakerFile = options.speaker;
  config.screenFile = options.screen;

  HeadlessHost host(std::move(config));
  std::string error;
  if (!host.OpenOutputs(error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    return 2;
  }
  bool ok = true;
  auto log = OpenOutputSink(options.log, ok);
  auto trace = OpenOutputSink(options.trace, ok);
  if (!ok) return 2;
  // Records go to standard error anyway unless --log names a file.
  std::optional<osp::runtime::TeeSink> verbose;
  if (options.verbose && log) verbose.emplace(*log, osp::runtime::StandardErrorSink());
  osp::runtime::LineSink* records = verbose ? &*verbose : static_cast<osp::runtime::LineSink*>(log.get());
  int status = RunApplication(host, options, entry, records, trace.get());
  if (!host.CloseOutputs(error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    status = 1;
  }
  return status;
}

int RunDemo(const Options& options, OspMainFunction entry) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mimlow-demo-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mimlow: cannot make a folder for the demo's files");
    return 1;
  }
  const fs::path out = fs::absolute(pattern);
  Options demo = options;
  demo.headless = true;
  demo.script = DataDir() / "samples" / "demo.script";
  demo.log = out / "mimlow.log";
  demo.trace = out / "trace.txt";
  demo.speaker = out / "speaker.wav";
  demo.screen = out / "screen.mp4";
  demo.durationSeconds = 60;  // the demo script ends itself before this
  std::printf("No display: running the bundled demo headless (%s).\n", demo.script->c_str());
  std::fflush(stdout);
  // Snapshots in the demo script are written next to its other files.
  std::error_code ec;
  const fs::path before = fs::current_path(ec);
  fs::current_path(out, ec);
  const int status = RunHeadless(demo, entry);
  if (!before.empty()) fs::current_path(before, ec);
  std::printf("The demo wrote its files to %s:\n", out.c_str());
  for (const auto& file : fs::directory_iterator(out, ec)) std::printf("  %s\n", file.path().filename().c_str());
  return status;
}

}  // namespace mimlow::headless
