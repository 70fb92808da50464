#pragma once
// The formats a picture may come in, told apart by the signature in their
// first bytes, as image loaders do. Asking every demuxer FFmpeg has instead
// let a picture be read as any container or raw stream, and probed each one
// again at twice the length until the picture's end. Private to the media
// layer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FfmpegHandles.h"

namespace osp::av {

// The demuxer for a picture that starts with `head` (twelve bytes tell every
// format apart), or nullptr with the reason in `why`.
const AVInputFormat* PictureDemuxerFor(std::span<const std::uint8_t> head, std::string& why);

}  // namespace osp::av
