/*
 * Picks where log records go and writes each one there. Open settles the choice once, as a file
 * sink that may be null, a flag for standard error and a prefix for the file, and WriteLine then
 * only follows these. The file and standard error are decided separately, so one record can reach
 * both.
 */
#include "DesktopLog.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "RotatingFileSink.h"
#include "UserFolders.h"
#include "runtime/Logger.h"

namespace mimlow::desktop {

namespace fs = std::filesystem;

fs::path DefaultLogFile() { return BaseFolder("XDG_STATE_HOME", ".local/state") / "mimlow" / "mimlow.log"; }

bool IsWarningRecord(std::string_view line) {
  // The level is looked for right after the first space, as in "12.000 EXCEPTION ...". The line
  // must therefore come without the process id prefix, whose own space would be found first.
  const auto space = line.find(' ');
  if (space != std::string_view::npos && line.substr(space + 1).starts_with("EXCEPTION ")) return true;
  // The platform's own errors are information records that say so first.
  const auto message = line.find(") > ");
  if (message == std::string_view::npos) return false;
  // Skips the four characters of ") > ", so the tag must open the message; one further in does not
  // count.
  const std::string_view text = line.substr(message + 4);
  return text.starts_with("[Error]") || text.starts_with("[Warning]");
}

std::string RunOpening(int pid, std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[32];
  char zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  char text[128];
  std::snprintf(text, sizeof text, "[%d] mimlow started %s.%03d %s as process %d", pid, date,
                static_cast<int>(millis), zone, pid);
  return text;
}

std::unique_ptr<DesktopLog> DesktopLog::Open(const std::optional<fs::path>& option, bool verbose, std::string& error,
                                             std::string& warning) {
  if (option && *option == "-") return std::unique_ptr<DesktopLog>(new DesktopLog(nullptr, true));
  if (option) {
    // Written in place, so that it can be watched as it grows.
    auto file = std::make_unique<osp::runtime::FileSink>(*option, osp::runtime::FileSink::Mode::Live);
    if (!file->IsOpen()) {
      error = file->Error();
      return nullptr;
    }
    osp::runtime::FileSink* named = file.get();
    return std::unique_ptr<DesktopLog>(new DesktopLog(std::move(file), verbose, named));
  }
  auto file = std::make_unique<RotatingFileSink>(DefaultLogFile(), kLogFileLimit);
  if (!file->IsOpen()) {
    warning = file->Error() + "; the log goes to standard error";
    return std::unique_ptr<DesktopLog>(new DesktopLog(nullptr, true));
  }
  const int pid = static_cast<int>(::getpid());
  // Goes straight to the file: the text already begins with the process id, which WriteLine would
  // put in front a second time.
  file->WriteLine(RunOpening(pid, std::chrono::system_clock::now()));
  // The named sink stays null here, so File() returns null for the default file and its failures
  // do not end the run.
  return std::unique_ptr<DesktopLog>(
      new DesktopLog(std::move(file), verbose, nullptr, "[" + std::to_string(pid) + "] "));
}

void DesktopLog::WriteLine(std::string_view line) {
  if (file_ && !filePrefix_.empty()) {
    file_->WriteLine(filePrefix_ + std::string(line));
  } else if (file_) {
    file_->WriteLine(line);
  }
  if (everyRecordToStderr_ || IsWarningRecord(line)) osp::runtime::StandardErrorSink().WriteLine(line);
}

}  // namespace mimlow::desktop
