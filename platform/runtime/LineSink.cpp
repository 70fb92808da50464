#include "runtime/LineSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "av/AtomicFile.h"
#include "av/DisplayName.h"

namespace osp::runtime {

void StreamSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  const bool written = std::fwrite(line.data(), 1, line.size(), stream_) == line.size() &&
                       std::fputc('\n', stream_) != EOF && std::fflush(stream_) == 0;
  failed_ = failed_ || !written;
}

bool StreamSink::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

FileSink::FileSink(const std::filesystem::path& path, Mode mode) : path_(path) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (mode == Mode::Live && (!exists || S_ISREG(info.st_mode))) {
    direct_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (direct_ < 0) error_ = "cannot write " + av::DisplayName(path) + ": " + std::strerror(errno);
    return;
  }
  if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    // Not blocking on the open: a FIFO that nobody reads is refused at once.
    direct_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (direct_ < 0) {
      error_ = "cannot write " + av::DisplayName(path) + ": " +
               (errno == ENXIO ? std::string("nothing reads from it") : std::strerror(errno));
      return;
    }
    ::fcntl(direct_, F_SETFL, ::fcntl(direct_, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  auto file = std::make_unique<av::TemporaryFile>();
  if (file->Create(path, error_)) file_ = std::move(file);
}

FileSink::~FileSink() {
  if (direct_ >= 0) ::close(direct_);
}

bool FileSink::IsOpen() const { return file_ || direct_ >= 0; }

std::string FileSink::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool FileSink::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void FileSink::OnFailure(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  onFailure_ = std::move(hook);
}

void FileSink::Fail(std::string message) {
  failed_ = true;
  error_ = std::move(message);
  if (onFailure_) onFailure_(error_);
}

void FileSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (failed_ || !IsOpen()) return;
  std::string text(line);
  text += '\n';
  if (file_) {
    std::string error;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!file_->Write({bytes, text.size()}, error)) Fail(error);
    return;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(direct_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail("cannot write " + av::DisplayName(path_) + ": " + std::strerror(n < 0 ? errno : EIO));
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool FileSink::Finish(std::string& error) {
  std::lock_guard lock(mutex_);
  if (failed_ || !IsOpen()) {
    error = error_;
    return false;
  }
  if (file_) {
    const bool ok = file_->Commit(error);
    file_.reset();
    return ok;
  }
  const int fd = std::exchange(direct_, -1);
  if (::close(fd) != 0) {
    error = "cannot write " + av::DisplayName(path_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void MemorySink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> MemorySink::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace osp::runtime
