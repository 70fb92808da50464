// Where a desktop run's log records go. By default the terminal stays quiet:
// every record goes to a bounded file in the user's state folder, and only
// warnings and errors also reach standard error. `--log FILE` names another
// file, `--log -` sends every record to standard error alone, and
// `--verbose` sends every record to standard error as well as to the file.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/LineSink.h"

namespace mimlow::desktop {

// The default file: $XDG_STATE_HOME/mimlow/mimlow.log (~/.local/state/...).
std::filesystem::path DefaultLogFile();

// Each of the two default log files is kept below this size.
inline constexpr std::uintmax_t kLogFileLimit = 1 << 20;

// Windows open at once share the default file, and its record times count
// from each one's start. So there every record begins with the process id
// in brackets ("[4242] 12.000 INFO ..."), and each run opens with a record
// that says when, in local time, and which process it is:
// "[4242] mimlow started 2027-01-03 15:51:38.250 +0100 as process 4242".
std::string RunOpening(int pid, std::chrono::system_clock::time_point now);

// True for a record of the EXCEPTION level, and for one whose message begins
// "[Error]" or "[Warning]".
bool IsWarningRecord(std::string_view line);

class DesktopLog final : public osp::runtime::LineSink {
 public:
  // Null, with the reason, when a file the command line names cannot be
  // written. When the default file cannot be, `warning` says so and the
  // records go to standard error as they would without a file.
  static std::unique_ptr<DesktopLog> Open(const std::optional<std::filesystem::path>& option, bool verbose,
                                          std::string& error, std::string& warning);
  void WriteLine(std::string_view line) override;
  // The file the command line named, if any: its failures end the run.
  osp::runtime::FileSink* File() { return named_; }

 private:
  DesktopLog(std::unique_ptr<osp::runtime::LineSink> file, bool everyRecordToStderr,
             osp::runtime::FileSink* named = nullptr, std::string filePrefix = {})
      : file_(std::move(file)), named_(named), everyRecordToStderr_(everyRecordToStderr),
        filePrefix_(std::move(filePrefix)) {}

  std::unique_ptr<osp::runtime::LineSink> file_;
  osp::runtime::FileSink* named_;
  bool everyRecordToStderr_;
  std::string filePrefix_;  // before each record in the file
};

}  // namespace mimlow::desktop
