#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace osp::av {
namespace {

std::string SystemError(int err) { return std::strerror(err); }

}  // namespace

TemporaryFile::~TemporaryFile() { Discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool TemporaryFile::Create(const std::filesystem::path& target, std::string& error) {
  Discard();
  if (target.empty() || !target.has_filename()) {
    error = "cannot write '" + target.string() + "': not a file name";
    return false;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // A leading dot keeps the unfinished file out of plain directory listings.
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a temporary file in " + folder.string() + ": " + SystemError(errno);
    return false;
  }
  // mkostemp makes the file private to us; the finished file is an ordinary one.
  ::fchmod(fd, 0644);
  target_ = target;
  temporary_ = name.data();
  fd_ = fd;
  return true;
}

bool TemporaryFile::Write(std::span<const std::uint8_t> bytes, std::string& error) {
  if (fd_ < 0) {
    error = "no temporary file is open";
    return false;
  }
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write " + temporary_.string() + ": " + SystemError(errno);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool TemporaryFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                            std::string& error) {
  if (fd_ < 0) {
    error = "no temporary file is open";
    return false;
  }
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write " + temporary_.string() + ": " + SystemError(errno);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool TemporaryFile::Commit(std::string& error) {
  if (!active()) {
    error = "no temporary file to commit";
    return false;
  }
  // Others (FFmpeg) may have written the file through their own descriptor;
  // syncing any descriptor of it flushes the file's data.
  int fd = fd_ >= 0 ? fd_ : ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    error = "cannot sync " + temporary_.string() + ": " + SystemError(errno);
    if (fd >= 0 && fd != fd_) ::close(fd);
    Discard();
    return false;
  }
  if (fd != fd_) ::close(fd);
  CloseDescriptor();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = "cannot replace " + target_.string() + ": " + SystemError(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void TemporaryFile::Discard() {
  CloseDescriptor();
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

void TemporaryFile::CloseDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  TemporaryFile file;
  return file.Create(path, error) && file.Write(bytes, error) && file.Commit(error);
}

}  // namespace osp::av
