// Where log and trace records go: one line per record. Writes may come from
// any thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace osp::av {
class TemporaryFile;
}

namespace osp::runtime {

class LiveFile;
class StreamOutput;

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

// Writes to a stdio stream it does not own, such as stderr.
class StreamSink final : public LineSink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  void WriteLine(std::string_view line) override;
  // True once a line could not be written (standard error on a full disk).
  bool Failed() const;

 private:
  mutable std::mutex mutex_;
  std::FILE* stream_;
  bool failed_ = false;
};

// A log or trace file. Lines go to a temporary file that Finish puts in
// the file's place, so a run that fails leaves the earlier file as it was.
// A live file (one that people watch while it grows) is written in place
// while the earlier file waits aside until Finish. A device or a FIFO is
// written in place; a live one never makes the writer wait for its reader.
// Every write is checked: after the first failure the sink drops further
// lines, and tells its failure hook once.
class FileSink final : public LineSink {
 public:
  enum class Mode { ReplaceAtEnd, Live };
  // How long Finish gives a live FIFO's reader to take the last lines.
  static constexpr std::chrono::milliseconds kLastLinesPatience{250};
  // Check IsOpen(); on failure Error() says why.
  explicit FileSink(const std::filesystem::path& path, Mode mode = Mode::ReplaceAtEnd);
  ~FileSink() override;
  bool IsOpen() const;
  std::string Error() const;
  bool Failed() const;
  // Runs on the writing thread, once, with the message naming the file.
  void OnFailure(std::function<void(const std::string&)> hook);
  void WriteLine(std::string_view line) override;
  // A FIFO that paces the writer stops doing so once `fd` turns readable,
  // so that a stalled reader cannot hold the writer up past an early end.
  void StopWaitingOnceReadable(int fd);
  // Completes the file; false with the reason when any write failed.
  bool Finish(std::string& error);

 private:
  void Fail(std::string message);

  mutable std::mutex mutex_;
  std::filesystem::path path_;
  std::unique_ptr<av::TemporaryFile> file_;
  std::unique_ptr<LiveFile> live_;
  std::unique_ptr<StreamOutput> stream_;
  bool failed_ = false;
  std::string error_;
  std::function<void(const std::string&)> onFailure_;
};

// Keeps every line, for tests and for reading back.
class MemorySink final : public LineSink {
 public:
  void WriteLine(std::string_view line) override;
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Sends each line to two sinks.
class TeeSink final : public LineSink {
 public:
  TeeSink(LineSink& first, LineSink& second) : first_(first), second_(second) {}
  void WriteLine(std::string_view line) override {
    first_.WriteLine(line);
    second_.WriteLine(line);
  }

 private:
  LineSink& first_;
  LineSink& second_;
};

}  // namespace osp::runtime
