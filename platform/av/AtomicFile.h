#pragma once
// Writing files so that readers never see half of one, and a run that dies
// leaves no half-file behind: data goes to an unnamed file in the target's
// folder (O_TMPFILE), which is synced and given the target's name only when
// complete. Where the file system has no unnamed files, a hidden named one
// beside the target takes its place; its name holds the process id, and the
// next file made in that place removes those of processes that have ended.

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

  // Tests: behave as on a file system without unnamed files.
  static void UseNamedFilesOnly(bool on);

  // Creates an empty file in the target's folder.
  bool Create(const std::filesystem::path& target, std::string& error);

  // A path that opens the temporary file itself, for writers (FFmpeg) that
  // open files by name; messages name Target() instead.
  const std::filesystem::path& Path() const { return temporary_; }
  const std::filesystem::path& Target() const { return target_; }
  bool IsActive() const { return fd_ >= 0; }

  // Appends bytes through the descriptor Create opened.
  bool Write(std::span<const std::uint8_t> bytes, std::string& error);
  // Writes bytes at an absolute offset (header fix-ups).
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error);

  // Syncs the data to disk and puts the file in the target's place.
  bool Commit(std::string& error);
  // Drops the temporary file now.
  void Discard();

 private:
  bool CreateNamed(std::string& error);
  bool LinkUnnamed(std::string& error);
  std::string Failure(const char* what, int err) const;

  std::filesystem::path target_;
  // Where the file goes: the target, or the file a symbolic link there
  // points to, which is replaced rather than the link.
  std::filesystem::path place_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool unnamed_ = false;
};

// Writes the whole of bytes to path through a temporary file.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

}  // namespace osp::av
