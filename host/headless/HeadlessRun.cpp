#include "HeadlessRun.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "HeadlessHost.h"
#include "runtime/Session.h"

namespace mimlow::headless {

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

}  // namespace

int RunHeadless(const Options& options, OspMainFunction entry) {
  HeadlessConfig config;
  config.duration = osp::runtime::Duration(std::llround(options.durationSeconds * 1e9));
  config.tickOrigin = options.tickOrigin;
  if (options.script) {
    std::string error;
    auto script = LoadScript(*options.script, error);
    if (!script) {
      std::fprintf(stderr, "mimlow: %s\n", error.c_str());
      return 2;
    }
    config.script = std::move(*script);
  }

  bool ok = true;
  auto log = OpenSink(options.log, ok);
  auto trace = OpenSink(options.trace, ok);
  if (!ok) return 2;

  const fs::path res = options.res ? *options.res : DataDir() / "res";
  HeadlessHost host(std::move(config));
  osp::runtime::Session session(host, {res, log.get(), trace.get()});
  if (!session.GetResources().RootExists()) {
    std::fprintf(stderr, "mimlow: resource folder %s does not exist; the still picture and clips will be missing\n",
                 res.c_str());
  }
  return CallEntry(entry, options) == 0 ? 0 : 1;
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
