#include "av/AtomicFile.h"
#include "av/DisplayName.h"
#include "av/RunFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace osp::av {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? "." : folder;
}

constexpr std::string_view kPart = "part";

// A name that no other file in the folder is likely to have; callers still
// retry on a clash.
std::filesystem::path HiddenName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path name = RunFileName(target, kPart);
  name += "-" + std::to_string(counter++) + "-" + std::to_string(static_cast<unsigned long long>(now) % 1'000'000);
  return name;
}

bool FileSystemLacksUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

std::atomic<bool> namedOnly{false};

}  // namespace

void TemporaryFile::UseNamedFilesOnly(bool on) { namedOnly = on; }

TemporaryFile::~TemporaryFile() { Discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : target_(std::move(other.target_)),
      place_(std::move(other.place_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)),
      unnamed_(other.unnamed_) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    place_ = std::move(other.place_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::exchange(other.fd_, -1);
    unnamed_ = other.unnamed_;
  }
  return *this;
}

std::string TemporaryFile::Failure(const char* what, int err) const {
  return std::string("cannot ") + what + " " + DisplayName(target_) + ": " + std::strerror(err);
}

bool TemporaryFile::Create(const std::filesystem::path& target, std::string& error) {
  Discard();
  target_ = target;
  if (target.empty() || !target.has_filename()) {
    error = "cannot write '" + DisplayName(target) + "': not a file name";
    return false;
  }
  std::error_code ec;
  place_ = std::filesystem::is_symlink(target, ec) ? std::filesystem::canonical(target, ec) : target;
  if (ec) place_ = target;  // a dangling link is replaced itself
  // What a killed run left in this file's place goes first.
  for (const auto& left : RunFilesLeftBehind(place_, kPart)) ::unlink(left.c_str());
  const std::filesystem::path folder = FolderOf(place_);
  int fd = -1;
  errno = EOPNOTSUPP;
  if (!namedOnly) fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && !FileSystemLacksUnnamedFiles(errno)) {
    error = Failure("write", errno);
    return false;
  }
  if (fd >= 0) {
    // Others reach the unnamed file, and the final link is made, through /proc.
    std::filesystem::path self = "/proc/self/fd/" + std::to_string(fd);
    if (::access(self.c_str(), F_OK) == 0) {
      fd_ = fd;
      temporary_ = std::move(self);
      unnamed_ = true;
      return true;
    }
    ::close(fd);
  }
  return CreateNamed(error);
}

bool TemporaryFile::CreateNamed(std::string& error) {
  // A leading dot keeps the unfinished file out of plain directory listings;
  // the process id in its name lets a later run remove it should this one be
  // killed.
  std::string pattern = RunFileName(place_, kPart).string() + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Failure("write", errno);
    return false;
  }
  // mkostemp makes the file private to us; the finished file is an ordinary one.
  ::fchmod(fd, 0644);
  temporary_ = name.data();
  fd_ = fd;
  unnamed_ = false;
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
      error = Failure("write", errno);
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
      error = Failure("write", errno);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Links the unnamed file under the target's name: directly when the name is
// free, otherwise under a hidden name that is then renamed over the target,
// so the old file is replaced in one step.
bool TemporaryFile::LinkUnnamed(std::string& error) {
  if (::linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, place_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) {
    error = Failure("write", errno);
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path hidden = HiddenName(place_);
    if (::linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      error = Failure("write", errno);
      return false;
    }
    if (::rename(hidden.c_str(), place_.c_str()) != 0) {
      error = Failure("replace", errno);
      ::unlink(hidden.c_str());
      return false;
    }
    return true;
  }
  error = Failure("replace", EEXIST);
  return false;
}

bool TemporaryFile::Commit(std::string& error) {
  if (!IsActive()) {
    error = "no temporary file to commit";
    return false;
  }
  // Others (FFmpeg) may have written the file through their own descriptor;
  // syncing any descriptor of it flushes the file's data.
  if (::fsync(fd_) != 0) {
    error = Failure("write", errno);
    Discard();
    return false;
  }
  bool ok = true;
  if (unnamed_) {
    ok = LinkUnnamed(error);
  } else if (::rename(temporary_.c_str(), place_.c_str()) != 0) {
    error = Failure("replace", errno);
    ok = false;
  } else {
    temporary_.clear();  // renamed: nothing left to remove
  }
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    error = Failure("write", errno);
    ok = false;
  }
  Discard();
  return ok;
}

void TemporaryFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!unnamed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  TemporaryFile file;
  return file.Create(path, error) && file.Write(bytes, error) && file.Commit(error);
}

}  // namespace osp::av
