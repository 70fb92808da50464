// The launcher run as a separate process, as a user runs it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mimlow::test {

class ChildProcess {
 public:
  // Starts `argv` in `folder` with these variables added to (or, when empty,
  // removed from) the environment; standard error goes to `folder/stderr.txt`.
  ChildProcess(std::vector<std::string> argv, const std::filesystem::path& folder,
               const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status, or nullopt when it has not ended in time (it is then
  // killed) or ended by a signal.
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::string Stderr() const;
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::filesystem::path folder_;
};

// Runs a shell command line; its standard output, and its exit status.
std::string Shell(const std::string& command, int* status = nullptr);

// Lines of a text file written by another process.
std::vector<std::string> ReadLines(const std::filesystem::path& file);

// Waits until the file holds `count` lines containing `part` (true), or the
// limit passes (false). The other process writes at its own pace, so this
// looks again every few milliseconds.
bool WaitForLines(const std::filesystem::path& file, const std::string& part, std::size_t count = 1,
                  std::chrono::milliseconds limit = std::chrono::seconds(15));
std::size_t CountLines(const std::filesystem::path& file, const std::string& part);

}  // namespace mimlow::test
