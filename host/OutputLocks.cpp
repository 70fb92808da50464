#include "OutputLocks.h"
#include "av/DisplayName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace mimlow {

namespace fs = std::filesystem;

namespace {

// The user's own folder for lock files: the runtime folder where the
// session has one, else one in the temporary folder that only the user may use.
std::optional<fs::path> LockFolder(std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  fs::path folder;
  if (runtime && *runtime && ::access(runtime, W_OK | X_OK) == 0) {
    folder = fs::path(runtime) / "mimlow-locks";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("mimlow-locks-" + std::to_string(::getuid()));
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot make the lock folder " + folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    error = "the lock folder " + folder.string() + " is not a folder of this user's";
    return std::nullopt;
  }
  return folder;
}

// One name per output file: its folder's device and inode, and its name.
std::optional<std::string> LockName(const fs::path& output) {
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the file name
  for (unsigned char c : output.filename().string()) hash = (hash ^ c) * 1099511628211ull;
  return std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + "-" + std::to_string(hash) + ".lock";
}

// The process that holds a lock writes its id into the lock file, so that
// a run refused can say which one it waits on; empty while it has not yet.
void WriteHolder(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
}

std::string Holder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
  return pid > 0 ? "process " + std::to_string(pid) + ", " : "";
}

bool IsStream(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

OutputLocks::~OutputLocks() {
  for (const Held& lock : held_) {
    // Removed while still held, so a run that opens it now finds it gone
    // once it has the lock, and makes a fresh one.
    ::unlink(lock.lockFile.c_str());
    ::close(lock.fd);
  }
}

bool OutputLocks::Lock(const std::vector<OutputFile>& outputs, std::string& error) {
  std::optional<fs::path> folder;
  for (const OutputFile& output : outputs) {
    if (IsStream(output.file.path)) continue;
    const auto name = LockName(output.file.path);
    if (!name) continue;  // CheckOutputs has said why the folder is unusable
    if (!folder && !(folder = LockFolder(error))) return false;
    const fs::path lockFile = *folder / *name;
    bool alreadyHeld = false;
    for (const Held& lock : held_) alreadyHeld = alreadyHeld || lock.lockFile == lockFile;
    if (alreadyHeld) continue;  // a snapshot taken again
    for (;;) {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) {
        error = "cannot lock " + osp::av::DisplayName(output.file.path) + ": " + std::strerror(errno);
        return false;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        error = err == EWOULDBLOCK ? osp::av::DisplayName(output.file.path) + " (" + output.file.role +
                                         ") is being written by another mimlow run (" + Holder(fd) +
                                         "lock file " + lockFile.string() + ")"
                                   : "cannot lock " + osp::av::DisplayName(output.file.path) + ": " + std::strerror(err);
        ::close(fd);
        return false;
      }
      struct stat held {}, named {};
      if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev) {
        WriteHolder(fd);
        held_.push_back({lockFile, fd});
        break;
      }
      ::close(fd);  // removed by the run that held it: try the fresh one
    }
  }
  return true;
}

}  // namespace mimlow
