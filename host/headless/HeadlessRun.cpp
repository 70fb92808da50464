#include "HeadlessRun.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "OutputLocks.h"
#include "RunSupport.h"
#include "runtime/Logger.h"
#include "SignalWatcher.h"

namespace mimlow::headless {

namespace fs = std::filesystem;

namespace {

// Decodes every sound the microphone will hear, before the run starts, so an
// unreadable file stops the launcher instead of leaving the microphone silent.
// Each file is decoded once, and a file heard only in part is said once; the
// `say` lines place it when their time comes.
bool LoadSounds(const Options& options, HeadlessConfig& config) {
  auto load = [&](const fs::path& file) {
    std::string error;
    std::string warning;
    auto samples = config.sounds.Load(file, error, &warning);
    if (!samples) std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    if (!warning.empty()) std::fprintf(stderr, "mimlow: warning: %s\n", warning.c_str());
    return samples;
  };
  if (options.mic) {
    auto samples = load(*options.mic);
    if (!samples) return false;
    config.microphone.Place(osp::runtime::Time{0}, std::move(samples));
  }
  for (const ScriptEvent& event : config.script.events) {
    if (event.command == Command::Say && !load(event.file)) return false;
  }
  return true;
}

// Script events the run ends before: one warning for all of them.
void WarnOfLateEvents(const Options& options, const HeadlessConfig& config) {
  std::size_t late = 0;
  const ScriptEvent* first = nullptr;
  for (const ScriptEvent& event : config.script.events) {
    if (event.at <= config.duration) continue;
    if (!first) first = &event;
    ++late;
  }
  if (!first) return;
  std::fprintf(stderr, "mimlow: warning: %zu script event%s after the end of the run (--duration %s) will not happen, from %s:%d on\n",
               late, late == 1 ? "" : "s", osp::runtime::FormatSeconds(config.duration).c_str(),
               options.script->c_str(), first->line);
}

// Every file the run writes, and every file it reads, as messages name them;
// the outputs are locked for the run.
bool CheckFiles(const Options& options, const Script& script, OutputLocks& locks, std::string& error) {
  std::vector<OutputFile> outputs = LogAndTraceOutputs(options);
  std::vector<NamedFile> inputs;
  if (options.speaker) outputs.push_back({{"--speaker", *options.speaker}});
  if (options.screen) outputs.push_back({{"--screen", *options.screen}});
  if (options.mic) inputs.push_back({"--mic", *options.mic});
  if (options.script) inputs.push_back({"--script", *options.script});
  for (const ScriptEvent& event : script.events) {
    const std::string line = " (script line " + std::to_string(event.line) + ")";
    if (event.command == Command::Snapshot) outputs.push_back({{"snapshot" + line, event.file}, false, true});
    if (event.command == Command::Say) inputs.push_back({"say" + line, event.file});
  }
  return CheckOutputs(outputs, inputs, ResourceFolder(options), error) && locks.Lock(outputs, error);
}

// A headless run makes and frees pictures, clip frames and encoders' buffers
// of 100 KB to a few MB all the time. By default the C library maps some of
// them afresh, or gives the heap's free top back to the kernel, and every
// page is then faulted in and zeroed again (a sixth of the demo's faults).
// Kept, they are used again; blocks of more than a few megabytes still go
// back when freed.
void KeepPictureSizedMemory() {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace

int RunHeadless(const Options& options, OspMainFunction entry) {
  KeepPictureSizedMemory();
  HeadlessConfig config;
  config.duration = osp::runtime::FromSeconds(options.durationSeconds);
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
  WarnOfLateEvents(options, config);
  std::string error;
  OutputLocks locks;
  if (!CheckFiles(options, config.script, locks, error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    return 2;
  }
  config.noMicrophone = options.noMicrophone;
  config.noSpeaker = options.noSpeaker;
  config.microphoneOutage = DeviceOutage::FromSeconds(options.loseMicrophoneAt, options.restoreMicrophoneAt);
  config.speakerOutage = DeviceOutage::FromSeconds(options.loseSpeakerAt, options.restoreSpeakerAt);
  config.speakerFile = options.speaker;
  config.screenFile = options.screen;

  // Until the outputs are finished nothing is in place: a start refused
  // here drops what was opened and leaves every earlier file as it was.
  HeadlessHost host(std::move(config));
  if (!host.OpenOutputs(error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    return 2;
  }
  bool ok = true;
  auto log = OpenOutputSink(options.log, ok);
  auto trace = OpenOutputSink(options.trace, ok);
  if (!ok) return 2;
  for (osp::runtime::FileSink* sink : {log.get(), trace.get()}) {
    if (sink) sink->OnFailure([&host](const std::string&) { host.EndEarly(); });
  }
  // Records go to standard error anyway unless --log names a file.
  std::optional<osp::runtime::TeeSink> verbose;
  if (options.verbose && log) verbose.emplace(*log, osp::runtime::StandardErrorSink());
  osp::runtime::LineSink* records = verbose ? &*verbose : static_cast<osp::runtime::LineSink*>(log.get());
  int status = 0;
  int signal = 0;
  {
    SignalWatcher signals({SIGINT, SIGTERM, SIGHUP}, [&host] { host.EndEarly(); });
    // A FIFO whose reader stalls must not keep the loop from the early end.
    for (osp::runtime::FileSink* sink : {log.get(), trace.get()}) {
      if (sink) sink->StopWaitingOnceReadable(signals.SignalledFd());
    }
    status = RunApplication(host, options, entry, records, trace.get());
    signal = signals.Received();
    for (osp::runtime::FileSink* sink : {log.get(), trace.get()}) {
      if (sink) sink->StopWaitingOnceReadable(-1);
    }
  }
  // Once the watcher is gone a second signal ends the launcher at once;
  // the unfinished files have no names, so nothing is left of them.
  if (signal) {
    std::fprintf(stderr, "mimlow: %s: the run ended early, at %s s; its files end there\n", SignalName(signal),
                 osp::runtime::FormatSeconds(host.GetClock().Now()).c_str());
    status = 128 + signal;
  }
  if (!host.CloseOutputs(error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    ok = false;
  }
  FinishOutputSink(log.get(), ok);
  FinishOutputSink(trace.get(), ok);
  return ok ? status : 1;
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
