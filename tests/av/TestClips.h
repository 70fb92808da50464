#pragma once
// Clips made on the spot with VideoWriter: each frame one flat colour, so a
// decoded frame can be told apart from its neighbours despite lossy coding.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "av/ClipDecoder.h"
#include "av/VideoWriter.h"

namespace osp::av::test {

struct ClipPlan {
  int width = 64;
  int height = 48;
  std::vector<std::chrono::milliseconds> times;  // one frame at each
  VideoWriterOptions options;
  std::vector<std::int16_t> audio;  // with options.withAudio
};

// Evenly spaced frame times.
std::vector<std::chrono::milliseconds> EveryMs(int count, int intervalMs);

// The colour of frame index i.
Image FrameColour(int width, int height, int index);

// Writes the clip, failing the test on any error.
void WriteClip(const std::filesystem::path& path, const ClipPlan& plan);

// Everything Next hands out until End; fails the test on Error.
std::vector<ClipItem> DecodeAll(ClipDecoder& decoder);

std::vector<VideoFrame> VideoOf(const std::vector<ClipItem>& items);
std::vector<AudioBlock> AudioOf(const std::vector<ClipItem>& items);

// A test tone at ClipDecoder::kAudioRate.
std::vector<std::int16_t> Tone(int samples, int hz, int amplitude);

}  // namespace osp::av::test
