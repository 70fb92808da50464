#include "RotatingFileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace mimlow::desktop {

namespace fs = std::filesystem;

RotatingFileSink::RotatingFileSink(fs::path path, std::uintmax_t limit) : path_(std::move(path)), limit_(limit) {
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  if (ec) {
    error_ = "cannot make the folder " + path_.parent_path().string() + ": " + ec.message();
    return;
  }
  if (Open(false)) RotateIfFull();
}

RotatingFileSink::~RotatingFileSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool RotatingFileSink::Open(bool truncate) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
  if (fd_ < 0) error_ = "cannot write " + path_.string() + ": " + std::strerror(errno);
  return fd_ >= 0;
}

bool RotatingFileSink::StillNamed() const {
  struct stat ours {};
  struct stat named {};
  return ::fstat(fd_, &ours) == 0 && ::stat(path_.c_str(), &named) == 0 && named.st_dev == ours.st_dev &&
         named.st_ino == ours.st_ino;
}

void RotatingFileSink::FollowRotation() {
  if (StillNamed()) return;
  ::close(fd_);
  Open(false);
}

void RotatingFileSink::RotateIfFull() {
  struct stat ours {};
  if (::fstat(fd_, &ours) != 0 || static_cast<std::uintmax_t>(ours.st_size) < limit_) return;
  const bool stillNamed = StillNamed();
  ::close(fd_);
  fd_ = -1;
  bool truncate = false;
  if (stillNamed) {
    std::error_code ec;
    fs::path older = path_;
    older += ".1";
    fs::rename(path_, older, ec);
    // When the full file cannot be moved aside it is started afresh instead.
    truncate = ec && ec != std::errc::no_such_file_or_directory;
  }
  Open(truncate);
}

void RotatingFileSink::WriteLine(std::string_view line) {
  std::string record(line);
  record += '\n';
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  // Another process writing the same file may have moved it aside; the
  // record belongs in the file now named.
  FollowRotation();
  if (fd_ < 0) return;
  // One write for the whole record, which the kernel puts at the end of the
  // file in one piece. Nothing waits in a buffer of ours: a record survives
  // a crash that follows it.
  for (std::string_view rest = record; !rest.empty();) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  RotateIfFull();
}

}  // namespace mimlow::desktop
