/*
 * Names files after a target, a kind, this host and the process id, and finds those whose process
 * is gone. Both directions build the name through Prefix, so a change to it affects naming and
 * finding alike. The host is part of the prefix because a process id says nothing about another
 * machine's processes.
 */
#include "av/RunFiles.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <system_error>

namespace osp::av {
namespace {

namespace fs = std::filesystem;

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
  std::string host = name;
  // A dash or a slash in the name would make the file's name ambiguous.
  for (char& c : host) {
    if (c == '-' || c == '/') c = '_';
  }
  return host;
}

std::string Prefix(const fs::path& target, std::string_view kind) {
  return "." + target.filename().string() + ".mimlow-" + std::string(kind) + "-" + HostName() + "-";
}

fs::path FolderOf(const fs::path& target) {
  const fs::path folder = target.parent_path();
  return folder.empty() ? "." : folder;
}

// Signal 0 only tests for existence. An error other than ESRCH, such as EPERM for another user's
// process, counts as still running; ids of 0 or less would address process groups.
bool ProcessHasEnded(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

fs::path RunFileName(const fs::path& target, std::string_view kind) {
  return FolderOf(target) / (Prefix(target, kind) + std::to_string(::getpid()));
}

std::vector<fs::path> RunFilesLeftBehind(const fs::path& target, std::string_view kind) {
  const std::string prefix = Prefix(target, kind);
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(FolderOf(target), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const char* digits = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    pid_t pid = 0;
    const auto [rest, err] = std::from_chars(digits, end, pid);
    // With the prefix removed, "1234" and "1234-2" pass, while "12a" and an empty rest do not.
    if (err != std::errc() || rest == digits || (rest != end && *rest != '-')) continue;
    if (ProcessHasEnded(pid)) found.push_back(it->path());
  }
  return found;
}

}  // namespace osp::av
