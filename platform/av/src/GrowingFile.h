#pragma once
// A file written at its own name as it grows, for output that must outlive
// a writer that dies: FFmpeg writes it through Io(), MarkWhole says that
// what is written so far stands on its own, and CutToWhole drops what was
// written after that, so a write that failed half-way leaves no half of
// anything. Private to the media layer.

#include <cstdint>
#include <filesystem>
#include <string>

#include "FfmpegHandles.h"

namespace osp::av {

class GrowingFile {
 public:
  GrowingFile() = default;
  ~GrowingFile();  // closes the file, which stays
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  // Makes the file, which must not exist yet.
  bool Create(const std::filesystem::path& path, std::string& error);
  AVIOContext* Io() const { return io_.get(); }

  // Hands FFmpeg's buffered bytes to the file and, when that worked, notes
  // the length as whole. False once a write has failed.
  bool MarkWhole();
  // Cuts the file back to its last whole length.
  void CutToWhole();
  std::int64_t WholeLength() const { return whole_; }
  void Remove();

 private:
  static int Write(void* self, std::uint8_t* bytes, int size);

  std::filesystem::path path_;
  int fd_ = -1;
  CustomIoPtr io_;
  std::int64_t whole_ = 0;
};

}  // namespace osp::av
