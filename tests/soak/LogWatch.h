// Keeps count of the application's log instead of all of it: how many
// records, how many errors, the last few, and whether it said it finished.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "runtime/LineSink.h"

namespace mimlow::soak {

class LogWatch final : public osp::runtime::LineSink {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard lock(mutex_);
    ++lines_;
    if (line.find("[Error]") != std::string_view::npos || line.find(" EXCEPTION ") != std::string_view::npos) {
      ++errors_;
      if (firstError_.empty()) firstError_ = line;
    }
    if (line.find("> Application finished.") != std::string_view::npos) finished_ = true;
  }
  std::uint64_t Lines() const { return lines_; }
  std::uint64_t Errors() const { return errors_; }
  const std::string& FirstError() const { return firstError_; }
  bool Finished() const { return finished_; }

 private:
  std::mutex mutex_;
  std::uint64_t lines_ = 0;
  std::uint64_t errors_ = 0;
  std::string firstError_;
  bool finished_ = false;
};

}  // namespace mimlow::soak
