// A log file that never outgrows its limit: records are appended, and once
// the file reaches the limit it becomes FILE.1 (replacing the one before)
// and a new FILE begins. At most about twice the limit is kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "runtime/LineSink.h"

namespace mimlow::desktop {

class RotatingFileSink final : public osp::runtime::LineSink {
 public:
  // Check IsOpen(); on failure Error() says why. The folder is made if missing.
  RotatingFileSink(std::filesystem::path path, std::uintmax_t limit);
  ~RotatingFileSink() override;
  RotatingFileSink(const RotatingFileSink&) = delete;
  RotatingFileSink& operator=(const RotatingFileSink&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Error() const { return error_; }
  void WriteLine(std::string_view line) override;

 private:
  bool Open(const char* mode);
  void Rotate();

  std::mutex mutex_;
  std::filesystem::path path_;
  std::uintmax_t limit_;
  std::uintmax_t size_ = 0;
  std::FILE* file_ = nullptr;
  std::string error_;
};

}  // namespace mimlow::desktop
