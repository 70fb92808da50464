#pragma once
// Writing files so that readers never see half of one: data goes to a
// temporary file beside the target, which is synced and renamed over the
// target only when complete. Private to the media layer.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace osp::av {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();  // removes the temporary file unless committed
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates an empty, uniquely named file in the target's folder.
  bool Create(const std::filesystem::path& target, std::string& error);

  const std::filesystem::path& path() const { return temporary_; }
  const std::filesystem::path& target() const { return target_; }
  bool active() const { return !temporary_.empty(); }

  // Appends bytes through the descriptor Create opened.
  bool Write(std::span<const std::uint8_t> bytes, std::string& error);
  // Writes bytes at an absolute offset (header fix-ups).
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error);

  // Syncs the data to disk and renames the file over the target.
  bool Commit(std::string& error);
  // Removes the temporary file now.
  void Discard();

 private:
  void CloseDescriptor();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

// Writes the whole of bytes to path through a temporary file.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

}  // namespace osp::av
