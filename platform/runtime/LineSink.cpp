#include "runtime/LineSink.h"

#include <cerrno>
#include <cstring>

namespace osp::runtime {

void StreamSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

FileSink::FileSink(const std::filesystem::path& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) error_ = "cannot write " + path.string() + ": " + std::strerror(errno);
}

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

void FileSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  // Records must survive a crash that follows them.
  std::fflush(file_);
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
