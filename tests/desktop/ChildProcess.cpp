/*
 * Runs a program in a chosen folder with an adjusted environment, ends and reaps it, and looks
 * into the text files it writes. While pid_ is above zero there is a child still to reap, and
 * Signal, Wait and the destructor test it first. Wait resets it, so nothing later signals or reaps
 * that pid again. The file helpers reread the whole file on each look.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace mimlow::test {

namespace fs = std::filesystem;

ChildProcess::ChildProcess(std::vector<std::string> argv, const fs::path& folder,
                           const std::map<std::string, std::string>& environment)
    : folder_(folder) {
  // Keyed by name, so an override replaces the inherited entry instead of adding a second one.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      vars.erase(name);
    } else {
      vars[name] = value;
    }
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  // The pointers lead into envText, so they are taken only once it is complete: a later push_back
  // could move the strings.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const std::string err = (folder / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The path is used as given, without a PATH search. After a failure the pid's value is
  // unspecified, hence the reset.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // This descriptor becomes readable when the child ends, which lets Wait poll with a limit. If it
  // cannot be had, Wait blocks until the child ends.
  if (pid_ > 0) pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    // Zero means the limit passed. The kill makes the waitpid below return soon, with a signal
    // status that becomes nullopt.
    if (poll(&p, 1, static_cast<int>(limit.count())) == 0) {
      kill(pid_, SIGKILL);
    }
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::string ChildProcess::Stderr() const {
  std::ifstream in(folder_ / "stderr.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  const int s = pclose(pipe);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t CountLines(const fs::path& file, const std::string& part) {
  std::size_t n = 0;
  // Adds 0 or 1, so a line holding the part twice counts once.
  for (const auto& line : ReadLines(file)) n += line.find(part) != std::string::npos;
  return n;
}

bool WaitForLines(const fs::path& file, const std::string& part, std::size_t count, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (CountLines(file, part) < count) {
    // The clock is read only after a count, so even a zero limit gets one look.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace mimlow::test
