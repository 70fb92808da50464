#pragma once
// Opens a media file or a block of memory for demuxing. All reads go through
// our own AVIOContext, and nested opens (playlists, references to other
// files) are refused, so a file can only ever make FFmpeg read itself.
// Private to the media layer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "FfmpegHandles.h"

namespace osp::av {

class ByteSource;

class MediaInput {
 public:
  // Chooses the demuxer from the first bytes (at most kHeadBytes of them), or
  // refuses them with nullptr and a reason in `why`.
  using FormatChooser = const AVInputFormat* (*)(std::span<const std::uint8_t> head,
                                                 std::string& why);
  static constexpr std::size_t kHeadBytes = 16;

  // Without a chooser, FFmpeg finds the format among all it knows (ISO media
  // goes to its demuxer at once).
  explicit MediaInput(FormatChooser chooser = nullptr);
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  // Errors read "cannot open X: ...", "X is empty", "X: cannot read (...)" or
  // "X: unrecognised format (...)".
  bool OpenFile(const std::filesystem::path& path, std::string& error);
  // The bytes must outlive this object.
  bool OpenBytes(std::span<const std::uint8_t> bytes, std::string& error);

  AVFormatContext* format() const { return format_.get(); }
  // The path, or a stand-in name for memory, to begin error messages with.
  const std::string& name() const { return name_; }

 private:
  bool OpenFormat(std::string& error);
  bool ChooseFormat(const AVInputFormat*& chosen, std::string& error);
  // The first kHeadBytes (fewer in a shorter source), then back to the start.
  bool ReadHead(std::uint8_t* head, std::size_t& have, std::string& error);

  std::unique_ptr<ByteSource> source_;
  CustomIoPtr io_;
  InputFormatPtr format_;
  std::string name_;
  FormatChooser chooser_;
};

}  // namespace osp::av
