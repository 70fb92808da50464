/*
 * Gives FFmpeg an output context whose flushed bytes reach a file descriptor through Write. They
 * collect in the context's buffer first, so MarkWhole flushes before it takes a length, and
 * CutToWhole later truncates to the last length taken.
 */
#include "GrowingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "av/DisplayName.h"

namespace osp::av {
namespace {
constexpr int kIoBufferSize = 64 * 1024;
}  // namespace

GrowingFile::~GrowingFile() {
  // Before the descriptor closes, because the context's callback writes to it.
  io_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool GrowingFile::Create(const std::filesystem::path& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error = "cannot create " + DisplayName(path) + ": " + std::strerror(errno);
    return false;
  }
  // Set only once the open has made the file, so Remove after a refused Create leaves an existing
  // file alone.
  path_ = path;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer) io_.reset(avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &GrowingFile::Write, nullptr));
  if (!io_) {
    av_free(buffer);
    Remove();
    error = "out of memory";
    return false;
  }
  return true;
}

int GrowingFile::Write(void* self, std::uint8_t* bytes, int size) {
  auto& file = *static_cast<GrowingFile*>(self);
  int done = 0;
  // One write may take fewer bytes than asked, so the rest is offered again.
  while (done < size) {
    const ssize_t n = ::write(file.fd_, bytes + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR(EIO);
    done += static_cast<int>(n);
  }
  return size;
}

bool GrowingFile::MarkWhole() {
  avio_flush(io_.get());
  // On failure whole_ keeps its earlier value, which CutToWhole still needs.
  if (io_->error < 0) return false;
  whole_ = avio_tell(io_.get());
  return true;
}

void GrowingFile::CutToWhole() {
  if (fd_ >= 0) [[maybe_unused]] int ignored = ::ftruncate(fd_, whole_);
}

void GrowingFile::Remove() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace osp::av
