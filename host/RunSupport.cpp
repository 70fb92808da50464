/*
 * Opens and completes the files for log and trace lines, and runs the application inside a session
 * built on the given host. A caller opens its sinks first, passes them to RunApplication and
 * finishes them afterwards. The ok flags are only ever set to false, so one flag can gather
 * several failures.
 */
#include "RunSupport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/Logger.h"
#include "runtime/Session.h"

namespace mimlow {

namespace fs = std::filesystem;

std::unique_ptr<osp::runtime::FileSink> OpenOutputSink(const std::optional<fs::path>& path, bool& ok,
                                                       osp::runtime::FileSink::Mode mode) {
  if (!path || *path == "-") return nullptr;  // standard error
  auto sink = std::make_unique<osp::runtime::FileSink>(*path, mode);
  if (!sink->IsOpen()) {
    std::fprintf(stderr, "mimlow: %s\n", sink->Error().c_str());
    ok = false;
  }
  // Given back even when it failed to open, so ok is what tells the caller, not null.
  return sink;
}

void FinishOutputSink(osp::runtime::FileSink* sink, bool& ok) {
  std::string error;
  if (sink && !sink->Finish(error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    ok = false;
  }
}

std::vector<OutputFile> LogAndTraceOutputs(const Options& options) {
  std::vector<OutputFile> outputs;
  if (options.log && *options.log != "-") outputs.push_back({{"--log", *options.log}, true});
  if (options.trace) outputs.push_back({{"--trace", *options.trace}, true});
  return outputs;
}

fs::path ResourceFolder(const Options& options) { return options.res ? *options.res : DataDir() / "res"; }

int RunApplication(osp::runtime::Host& host, const Options& options, OspMainFunction entry,
                   osp::runtime::LineSink* log, osp::runtime::LineSink* trace) {
  const fs::path res = ResourceFolder(options);
  osp::runtime::Session session(host, {res, log, trace});
  if (!session.GetResources().RootExists()) {
    std::fprintf(stderr, "mimlow: resource folder %s does not exist; the still picture and clips will be missing\n",
                 res.c_str());
  }
  std::vector<std::string> words = {"mimlow"};
  words.insert(words.end(), options.appArguments.begin(), options.appArguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until entry returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Every nonzero result becomes 1 (3 gives 1, for example), which keeps it apart from the 2 that
  // ParseOptions sets for a bad command line.
  const int status = entry(static_cast<int>(words.size()), argv.data()) == 0 ? 0 : 1;
  // Records that could not reach standard error are lost: say so by the status.
  return !log && osp::runtime::StandardErrorSink().Failed() ? 1 : status;
}

}  // namespace mimlow
