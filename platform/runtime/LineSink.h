// Where log and trace records go: one line per record. Writes may come from
// any thread.
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace osp::runtime {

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

 private:
  std::mutex mutex_;
  std::FILE* stream_;
};

class FileSink final : public LineSink {
 public:
  // Check IsOpen(); on failure Error() says why.
  explicit FileSink(const std::filesystem::path& path);
  ~FileSink() override;
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Error() const { return error_; }
  void WriteLine(std::string_view line) override;

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string error_;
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
