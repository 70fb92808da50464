/*
 * Swaps a new file into the target's place and can undo the swap. Open moves an existing file
 * aside and creates the new one, Write appends to it, and then either Keep deletes the earlier
 * file or Drop brings it back. The open_ flag is set only once Open has fully succeeded, so a
 * failed Open undoes its own rename.
 */
#include "runtime/LiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "av/DisplayName.h"
#include "av/RunFiles.h"

namespace osp::runtime {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kEarlier = "earlier";
}

LiveFile::~LiveFile() { Drop(); }

std::string LiveFile::Failure(int err) const {
  return "cannot write " + av::DisplayName(target_) + ": " + std::strerror(err);
}

bool LiveFile::Open(const fs::path& target, std::string& error) {
  Drop();
  target_ = target;
  std::error_code ec;
  // Following the link means the renames move the real file and leave the link in place.
  place_ = fs::is_symlink(target, ec) ? fs::canonical(target, ec) : target;
  if (ec) place_ = target;
  // The earlier file of a run that was killed is still the good one.
  for (const fs::path& left : av::RunFilesLeftBehind(place_, kEarlier)) ::rename(left.c_str(), place_.c_str());
  struct stat info {};
  mode_t mode = 0666;
  if (::stat(place_.c_str(), &info) == 0) {
    earlier_ = av::RunFileName(place_, kEarlier);
    if (::rename(place_.c_str(), earlier_.c_str()) != 0) {
      error = Failure(errno);
      earlier_.clear();
      return false;
    }
    mode = info.st_mode & 07777;
  }
  fd_ = ::open(place_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd_ < 0) {
    error = Failure(errno);
    if (!earlier_.empty()) ::rename(earlier_.c_str(), place_.c_str());
    earlier_.clear();
    return false;
  }
  // With umask 022, an earlier mode of 0664 would otherwise come out as 0644.
  if (!earlier_.empty()) ::fchmod(fd_, mode);  // as the earlier file was, whatever the umask
  open_ = true;
  return true;
}

bool LiveFile::Write(std::string_view text, std::string& error) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing counts as an I/O error, or this loop could spin forever.
      error = Failure(n < 0 ? errno : EIO);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool LiveFile::Keep(std::string& error) {
  if (!open_) {
    error = "no file is open";
    return false;
  }
  // Closing can still report a write error, so the earlier file is deleted only afterwards.
  // Setting fd_ to -1 keeps Drop from closing it twice.
  if (::close(std::exchange(fd_, -1)) != 0) {
    error = Failure(errno);
    Drop();
    return false;
  }
  if (!earlier_.empty()) ::unlink(earlier_.c_str());
  earlier_.clear();
  open_ = false;
  return true;
}

void LiveFile::Drop() {
  if (!open_) return;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!earlier_.empty()) {
    ::rename(earlier_.c_str(), place_.c_str());
  } else {
    ::unlink(place_.c_str());
  }
  earlier_.clear();
  open_ = false;
}

}  // namespace osp::runtime
