#include "MediaInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "FfmpegError.h"
#include "Limits.h"
#include "av/DisplayName.h"

namespace osp::av {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int Read(std::uint8_t* buffer, int size) = 0;
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
  virtual std::int64_t Size() const = 0;

  static int ReadCallback(void* opaque, std::uint8_t* buffer, int size) {
    return static_cast<ByteSource*>(opaque)->Read(buffer, size);
  }
  static std::int64_t SeekCallback(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(opaque);
    if (whence & AVSEEK_SIZE) return source->Size();
    return source->Seek(offset, whence & ~AVSEEK_FORCE);
  }
};

namespace {

constexpr int kIoBufferSize = 32 * 1024;
constexpr int kWaveProbePackets = 4;

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  int Read(std::uint8_t* buffer, int size) override {
    if (position_ >= bytes_.size()) return AVERROR_EOF;
    std::size_t n = std::min(bytes_.size() - position_, static_cast<std::size_t>(size));
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int>(n);
  }

  std::int64_t Seek(std::int64_t offset, int whence) override {
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
      base = static_cast<std::int64_t>(position_);
    else if (whence == SEEK_END)
      base = Size();
    else if (whence != SEEK_SET)
      return AVERROR(EINVAL);
    if (offset > INT64_MAX - base) return AVERROR(EINVAL);
    std::int64_t target = base + offset;
    if (target < 0) return AVERROR(EINVAL);
    // Seeking past the end is allowed; the next read reports end of file.
    position_ = static_cast<std::size_t>(std::min<std::int64_t>(target, Size()));
    return target;
  }

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

std::string NotARegularFile(mode_t mode) {
  const char* what = S_ISDIR(mode)                       ? "a folder"
                     : S_ISFIFO(mode)                    ? "a FIFO"
                     : S_ISSOCK(mode)                    ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode)    ? "a device"
                                                         : "a special file";
  return std::string("it is ") + what + ", not a regular file";
}

class FileSource final : public ByteSource {
 public:
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Open(const std::filesystem::path& path, std::string& error) {
    // Not blocking: opening a FIFO would otherwise wait for a writer forever.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
      error = "cannot open " + DisplayName(path) + ": " + std::strerror(errno);
      return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
      error = "cannot open " + DisplayName(path) + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      error = "cannot open " + DisplayName(path) + ": " + NotARegularFile(info.st_mode);
      return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = info.st_size;
    return true;
  }

  int Read(std::uint8_t* buffer, int size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(size));
      if (n > 0) return static_cast<int>(n);
      if (n == 0) return AVERROR_EOF;
      if (errno != EINTR) return AVERROR(errno);
    }
  }

  std::int64_t Seek(std::int64_t offset, int whence) override {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
  }

  std::int64_t Size() const override { return size_; }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// Installed as the demuxer's io_open: a file may not pull in other files.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// True when the container's header already gives what the media layer reads
// before decoding: the duration, and for every stream its codec, for video its
// frame rate, for sound its rate and channels. Sizes the decoders learn from the
// first picture. The stream probe opens a decoder for every stream and decodes a
// little of each to learn the rest; a clip reopened for every round of a loop
// would pay for that each time.
bool HeaderDescribesStreams(const AVFormatContext* format) {
  if (format->nb_streams == 0 || (format->ctx_flags & AVFMTCTX_NOHEADER) ||
      format->duration == AV_NOPTS_VALUE || format->duration <= 0)
    return false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    const AVCodecParameters* params = stream->codecpar;
    if (params->codec_id == AV_CODEC_ID_NONE) return false;
    if (params->codec_type == AVMEDIA_TYPE_VIDEO &&
        (stream->avg_frame_rate.num <= 0 || stream->avg_frame_rate.den <= 0))
      return false;
    if (params->codec_type == AVMEDIA_TYPE_AUDIO &&
        (params->sample_rate <= 0 || params->ch_layout.nb_channels <= 0))
      return false;
  }
  return true;
}

}  // namespace

MediaInput::MediaInput(FormatChooser chooser) : chooser_(chooser) {}
MediaInput::~MediaInput() {
  // The demuxer reads through io_, which reads from source_: close in that order.
  format_.reset();
  io_.reset();
  source_.reset();
}

bool MediaInput::OpenFile(const std::filesystem::path& path, std::string& error) {
  SilenceFfmpegLog();
  name_ = DisplayName(path);
  auto file = std::make_unique<FileSource>();
  if (!file->Open(path, error)) return false;
  source_ = std::move(file);
  return OpenFormat(error);
}

bool MediaInput::OpenBytes(std::span<const std::uint8_t> bytes, std::string& error) {
  SilenceFfmpegLog();
  name_ = "data in memory";
  source_ = std::make_unique<MemorySource>(bytes);
  return OpenFormat(error);
}

bool MediaInput::ChooseFormat(const AVInputFormat*& chosen, std::string& error) {
  std::uint8_t head[kHeadBytes];
  std::size_t have = 0;
  if (!ReadHead(head, have, error)) return false;
  if (!chooser_) {
    // ISO media (an "ftyp" box first: MP4, 3GP) straight to the demuxer that
    // probing picks for it anyway; probing asks every demuxer FFmpeg has and
    // maps in code of libraries nothing else here needs.
    if (have >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0) chosen = av_find_input_format("mov");
    // The same for a RIFF WAVE file, whose own demuxer it is.
    if (have >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
      chosen = av_find_input_format("wav");
    return true;
  }
  std::string why;
  chosen = chooser_({head, have}, why);
  if (!chosen) error = name_ + ": unrecognised format (" + why + ")";
  return chosen != nullptr;
}

bool MediaInput::ReadHead(std::uint8_t* head, std::size_t& have, std::string& error) {
  while (have < kHeadBytes) {
    int n = source_->Read(head + have, static_cast<int>(kHeadBytes - have));
    if (n == AVERROR_EOF) break;
    if (n < 0) {
      error = name_ + ": cannot read (" + ErrorText(n) + ")";
      return false;
    }
    have += static_cast<std::size_t>(n);
  }
  std::int64_t rewound = source_->Seek(0, SEEK_SET);
  if (rewound < 0) {
    error = name_ + ": cannot read (" + ErrorText(static_cast<int>(rewound)) + ")";
    return false;
  }
  return true;
}

bool MediaInput::OpenFormat(std::string& error) {
  if (source_->Size() == 0) {
    error = name_ + " is empty";
    return false;
  }
  const AVInputFormat* chosen = nullptr;
  if (!ChooseFormat(chosen, error)) return false;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) {
    error = name_ + ": out of memory";
    return false;
  }
  io_.reset(avio_alloc_context(buffer, kIoBufferSize, 0, source_.get(), &ByteSource::ReadCallback,
                               nullptr, &ByteSource::SeekCallback));
  if (!io_) {
    av_free(buffer);
    error = name_ + ": out of memory";
    return false;
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) {
    error = name_ + ": out of memory";
    return false;
  }
  format->pb = io_.get();
  format->io_open = &RefuseNestedOpen;
  // A WAVE file's 16-bit samples are read for a while in case they hold
  // compressed sound labelled as PCM, each time through every demuxer's
  // probe: 128 KiB of them cost more than decoding the whole of a short
  // file. A few packets (4 KiB each) still find such sound.
  if (chosen && std::strcmp(chosen->name, "wav") == 0) format->max_probe_packets = kWaveProbePackets;
  // No file name: the format is found from the content alone, never from an
  // extension that might promise something the bytes are not.
  int ret = avformat_open_input(&format, "", chosen, nullptr);
  if (ret < 0) {  // avformat_open_input freed the context
    error = name_ + ": unrecognised format (" + ErrorText(ret) + ")";
    return false;
  }
  format_.reset(format);
  if (HeaderDescribesStreams(format)) return true;
  // Probing decodes a little of each stream; give those decoders the same
  // limits as ours, so a header claiming a giant picture cannot make the
  // probe allocate it.
  std::vector<AVDictionary*> probeOptions(format->nb_streams, nullptr);
  for (AVDictionary*& options : probeOptions) {
    av_dict_set_int(&options, "max_pixels", kMaxPicturePixels, 0);
    av_dict_set_int(&options, "threads", 1, 0);
  }
  ret = avformat_find_stream_info(format, probeOptions.data());
  for (AVDictionary*& options : probeOptions) av_dict_free(&options);
  if (ret < 0) {
    error = name_ + ": cannot read the stream information (" + ErrorText(ret) + ")";
    return false;
  }
  return true;
}

}  // namespace osp::av
