/*
 * Takes finished lines and writes them to a stdio stream, a file or memory, with a mutex in each
 * sink so that lines from several threads do not mix. A file sink picks its route once, when it is
 * constructed: a stream for a device or FIFO, otherwise a live file or a temporary one, so at most
 * one of the three pointers is set. A null pointer is how the later calls know that nothing is
 * open. The first failed write shuts out later lines, and Finish then reports that first error.
 */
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
#include "runtime/LiveFile.h"
#include "runtime/Logger.h"
#include "runtime/StreamOutput.h"

namespace osp::runtime {

void StreamSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  // The flush for each line brings a full disk to light at the line that met it, not at some later
  // one.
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
  // A path that does not exist yet takes the file routes below, as a regular file does.
  if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    stream_ = StreamOutput::Open(
        path, mode == Mode::Live ? StreamOutput::Pace::NeverWait : StreamOutput::Pace::Reader, error_);
    return;
  }
  if (mode == Mode::Live) {
    auto file = std::make_unique<LiveFile>();
    if (file->Open(path, error_)) live_ = std::move(file);
    return;
  }
  auto file = std::make_unique<av::TemporaryFile>();
  if (file->Create(path, error_)) file_ = std::move(file);
}

FileSink::~FileSink() = default;

bool FileSink::IsOpen() const { return file_ || live_ || stream_; }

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

// Called with mutex_ held, and the hook runs under it too. The mutex is not recursive, so a hook
// must not call back into this sink; it gets the message as its argument instead.
void FileSink::Fail(std::string message) {
  failed_ = true;
  error_ = std::move(message);
  if (onFailure_) onFailure_(error_);
}

void FileSink::StopWaitingOnceReadable(int fd) {
  std::lock_guard lock(mutex_);
  if (stream_) stream_->StopWaitingOnceReadable(fd);
}

void FileSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  // Leaving here after a failure is also what keeps the hook to a single call.
  if (failed_ || !IsOpen()) return;
  std::string error;
  if (stream_) {
    bool firstDrop = false;
    if (!stream_->Write(line, firstDrop, error)) Fail(error);
    if (firstDrop) {
      StandardErrorSink().WriteLine("mimlow: warning: " + av::DisplayName(path_) +
                                    " is not read as fast as it is written: lines are dropped until it is");
    }
    return;
  }
  std::string text(line);
  text += '\n';
  const bool written = file_ ? file_->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error)
                             : live_->Write(text, error);
  if (!written) Fail(error);
}

bool FileSink::Finish(std::string& error) {
  std::lock_guard lock(mutex_);
  if (failed_ || !IsOpen()) {
    error = error_;
    file_.reset();
    live_.reset();
    stream_.reset();
    return false;
  }
  // The exchange empties the member first, so lines that come after Finish are dropped and a
  // second Finish returns false. The object itself is destroyed once this call returns, whatever
  // the result.
  if (file_) return std::exchange(file_, nullptr)->Commit(error);
  if (live_) return std::exchange(live_, nullptr)->Keep(error);
  std::size_t lost = 0;
  const bool ok = std::exchange(stream_, nullptr)->Close(kLastLinesPatience, lost, error);
  if (lost > 0) {
    StandardErrorSink().WriteLine("mimlow: warning: " + std::to_string(lost) + " lines never reached " +
                                  av::DisplayName(path_) + ": its reader did not take them");
  }
  // Lost lines alone bring only the warning; the result is what Close gave.
  return ok;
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
