/*
 * Appends log lines to one file and keeps a running byte count, so WriteLine notices the limit
 * without asking the file system. The constructor starts that count from what an earlier run left.
 */
#include "RotatingFileSink.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace mimlow::desktop {

namespace fs = std::filesystem;

RotatingFileSink::RotatingFileSink(fs::path path, std::uintmax_t limit) : path_(std::move(path)), limit_(limit) {
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  if (ec) {
    error_ = "cannot make the folder " + path_.parent_path().string() + ": " + ec.message();
    return;
  }
  if (!Open("a")) return;
  const auto size = fs::file_size(path_, ec);
  size_ = ec ? 0 : size;
  if (size_ >= limit_) Rotate();
}

RotatingFileSink::~RotatingFileSink() {
  if (file_) std::fclose(file_);
}

bool RotatingFileSink::Open(const char* mode) {
  file_ = std::fopen(path_.c_str(), mode);
  if (!file_) error_ = "cannot write " + path_.string() + ": " + std::strerror(errno);
  return file_ != nullptr;
}

void RotatingFileSink::Rotate() {
  std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  fs::path older = path_;
  older += ".1";
  fs::rename(path_, older, ec);
  // When the old file cannot be moved aside it is started afresh instead.
  Open("w");
  size_ = 0;
}

void RotatingFileSink::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  // Records must survive a crash that follows them.
  std::fflush(file_);
  // The 1 is the newline. With a limit of 100 and 95 bytes written, a 10-byte line makes 106: it
  // stays whole in the old file.
  size_ += line.size() + 1;
  if (size_ >= limit_) Rotate();
}

}  // namespace mimlow::desktop
