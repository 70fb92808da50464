#pragma once
// Opens the decoder for one demuxed stream with the settings the whole layer
// uses: one thread (cheapest for our small media), a pixel cap, and strict
// error reporting. Private to the media layer.

#include <string>

#include "FfmpegHandles.h"

namespace osp::av {

// Returns null and sets error ("<name>: no decoder for ..." etc.) on failure.
CodecContextPtr OpenStreamDecoder(const AVStream* stream, const std::string& name,
                                  std::string& error);

}  // namespace osp::av
