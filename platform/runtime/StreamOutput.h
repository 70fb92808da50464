// Lines to a device or a FIFO, written in place. A batch run waits for the
// reader, so a pipeline goes at its reader's pace; a window's event thread
// must never wait, so there what the reader has not taken yet is held, up to
// a bound, and lines past it are dropped and counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace osp::runtime {

class StreamOutput {
 public:
  enum class Pace { Reader, NeverWait };
  // What a reader that does not keep up may leave waiting, when not waited for.
  static constexpr std::size_t kHeldBytes = 1 << 20;

  // Null, with the reason, when it cannot be opened; a FIFO that nobody
  // reads is refused at once.
  static std::unique_ptr<StreamOutput> Open(const std::filesystem::path& path, Pace pace, std::string& error);
  ~StreamOutput();
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  // False with the reason on a write error. `firstDrop` turns true when
  // this line is the first one dropped.
  bool Write(std::string_view line, bool& firstDrop, std::string& error);
  // A reader-paced output waits for its reader only until `fd` turns
  // readable (-1: no such fd); from then on it holds and drops lines as a
  // window's does. Setting another fd keeps what the last one said.
  void StopWaitingOnceReadable(int fd);
  // Waits for a reader-paced output's reader, or when told to stop waiting
  // gives it up to `patience` to take what is held, then closes. `lost`
  // counts the lines it never got.
  bool Close(std::chrono::milliseconds patience, std::size_t& lost, std::string& error);

 private:
  StreamOutput(std::filesystem::path path, int fd, Pace pace) : path_(std::move(path)), fd_(fd), pace_(pace) {}
  // Writes what it can of the held bytes, waiting for the reader when the
  // pace says so; false on a write error.
  bool Flush(std::string& error);
  // Waits until the reader can take more; false once told to stop waiting.
  bool AwaitReader();
  bool Waits() const { return pace_ == Pace::Reader && !stopped_; }
  std::string Failure(int err) const;

  std::filesystem::path path_;
  int fd_;
  Pace pace_;
  int stopFd_ = -1;
  bool stopped_ = false;
  std::string held_;
  std::size_t dropped_ = 0;
};

}  // namespace osp::runtime
