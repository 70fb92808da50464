#include "runtime/StreamOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "av/DisplayName.h"

namespace osp::runtime {

namespace fs = std::filesystem;

std::unique_ptr<StreamOutput> StreamOutput::Open(const fs::path& path, Pace pace, std::string& error) {
  // Not blocking on the open: a FIFO that nobody reads is refused at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + av::DisplayName(path) + ": " +
            (errno == ENXIO ? std::string("nothing reads from it") : std::strerror(errno));
    return nullptr;
  }
  // Kept non-blocking even when paced by the reader: the wait is a poll that
  // can also be told to stop.
  return std::unique_ptr<StreamOutput>(new StreamOutput(path, fd, pace));
}

StreamOutput::~StreamOutput() {
  if (fd_ >= 0) ::close(fd_);
}

std::string StreamOutput::Failure(int err) const {
  return "cannot write " + av::DisplayName(path_) + ": " + std::strerror(err);
}

bool StreamOutput::Flush(std::string& error) {
  std::size_t done = 0;
  while (done < held_.size()) {
    const ssize_t n = ::write(fd_, held_.data() + done, held_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Waits() && AwaitReader()) continue;
      break;
    }
    if (n <= 0) {
      error = Failure(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  held_.erase(0, done);
  return true;
}

bool StreamOutput::AwaitReader() {
  pollfd ready[2] = {{fd_, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(ready, stopFd_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready[1].revents != 0) {
      stopped_ = true;
      return false;
    }
    return true;  // writable, or an error the next write tells
  }
}

void StreamOutput::StopWaitingOnceReadable(int fd) {
  if (stopFd_ >= 0 && !stopped_) {
    pollfd ready{stopFd_, POLLIN, 0};
    stopped_ = ::poll(&ready, 1, 0) > 0;
  }
  stopFd_ = fd;
}

bool StreamOutput::Write(std::string_view line, bool& firstDrop, std::string& error) {
  firstDrop = false;
  if (!Waits() && held_.size() + line.size() + 1 > kHeldBytes) {
    // Try the reader once more before giving the line up.
    if (!Flush(error)) return false;
    if (held_.size() + line.size() + 1 > kHeldBytes) {
      // A reader-paced run told to stop waiting reports its losses at close.
      firstDrop = dropped_++ == 0 && pace_ == Pace::NeverWait;
      return true;
    }
  }
  held_.append(line);
  held_ += '\n';
  return Flush(error);
}

bool StreamOutput::Close(std::chrono::milliseconds patience, std::size_t& lost, std::string& error) {
  using Clock = std::chrono::steady_clock;
  bool ok = Flush(error);
  const auto deadline = Clock::now() + patience;
  while (ok && !held_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd ready{fd_, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    ok = Flush(error);
  }
  lost = dropped_ + static_cast<std::size_t>(std::count(held_.begin(), held_.end(), '\n'));
  held_.clear();
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    error = Failure(errno);
    ok = false;
  }
  return ok;
}

}  // namespace osp::runtime
