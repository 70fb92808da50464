// A log file that never outgrows its limit: records are appended, and once
// the file reaches the limit it becomes FILE.1 (replacing the one before)
// and a new FILE begins. At most about twice the limit is kept. Several
// processes may write the same file at once: each record is one write at
// the file's end, so their lines never mix, and the one that finds the file
// already moved aside goes on in the new one.
#pragma once

#include <cstdint>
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

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  void WriteLine(std::string_view line) override;

 private:
  bool Open(bool truncate);
  // Whether the path still names the file this sink writes.
  bool StillNamed() const;
  void FollowRotation();
  void RotateIfFull();

  std::mutex mutex_;
  std::filesystem::path path_;
  std::uintmax_t limit_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace mimlow::desktop
