// What every backend's run shares: the log and trace files the command line
// names, the session around the host, and the call of the application.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "AppLibrary.h"
#include "Options.h"
#include "OutputChecks.h"
#include "runtime/Host.h"
#include "runtime/LineSink.h"

namespace mimlow {

// The file the command line names, or null for none and for "-" (standard
// error). When it cannot be
// written the reason goes to standard error and `ok` becomes false.
std::unique_ptr<osp::runtime::FileSink> OpenOutputSink(
    const std::optional<std::filesystem::path>& path, bool& ok,
    osp::runtime::FileSink::Mode mode = osp::runtime::FileSink::Mode::ReplaceAtEnd);

// Completes a file OpenOutputSink opened (none: nothing to do). When it
// cannot be completed the reason goes to standard error and `ok` becomes false.
void FinishOutputSink(osp::runtime::FileSink* sink, bool& ok);

// The log and trace files the command line names, for CheckOutputs.
std::vector<OutputFile> LogAndTraceOutputs(const Options& options);

// The resource folder the command line names, or the installed one.
std::filesystem::path ResourceFolder(const Options& options);

// Runs the application on `host` with the command line's resource folder,
// log and trace; the launcher's exit status (0 when OspMain gave 0).
int RunApplication(osp::runtime::Host& host, const Options& options, OspMainFunction entry,
                   osp::runtime::LineSink* log, osp::runtime::LineSink* trace);

}  // namespace mimlow
