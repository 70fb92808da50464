// A file written in place, so that it can be watched as it grows, without
// costing the earlier file: that one waits aside under a hidden name until
// the run keeps the new one, and comes back when the run drops it. A run
// that was killed leaves the earlier file aside; the next run that writes
// the same file puts it back first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace osp::runtime {

class LiveFile {
 public:
  LiveFile() = default;
  ~LiveFile();  // drops the new file unless it was kept
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;

  bool Open(const std::filesystem::path& target, std::string& error);
  bool Write(std::string_view text, std::string& error);
  // Completes the new file; the earlier one goes.
  bool Keep(std::string& error);
  // Removes the new file and puts the earlier one back.
  void Drop();

 private:
  std::string Failure(int err) const;

  std::filesystem::path target_;
  std::filesystem::path place_;    // the target, or the file a link there points to
  std::filesystem::path earlier_;  // where the earlier file waits; empty when there was none
  int fd_ = -1;
  bool open_ = false;
};

}  // namespace osp::runtime
