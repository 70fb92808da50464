// Where a desktop run's log records go. By default the terminal stays quiet:
// every record goes to a bounded file in the user's state folder, and only
// warnings and errors also reach standard error. `--log FILE` names another
// file, `--log -` sends every record to standard error alone, and
// `--verbose` sends every record to standard error as well as to the file.
#pragma once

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
             osp::runtime::FileSink* named = nullptr)
      : file_(std::move(file)), named_(named), everyRecordToStderr_(everyRecordToStderr) {}

  std::unique_ptr<osp::runtime::LineSink> file_;
  osp::runtime::FileSink* named_;
  bool everyRecordToStderr_;
};

}  // namespace mimlow::desktop
