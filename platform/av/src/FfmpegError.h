#pragma once
// FFmpeg error codes as text, and the one switch that keeps FFmpeg from
// printing to stderr. Private to the media layer.

#include <string>

namespace osp::av {

// The text av_strerror gives for an AVERROR code.
std::string ErrorText(int averror);

// Silences FFmpeg's own logging; safe to call from any thread, any number of
// times. Every entry point of the layer calls it before touching FFmpeg.
void SilenceFfmpegLog();

}  // namespace osp::av
