/*
 * Makes test clips and takes them apart again. A plan goes through VideoWriter into a file; a
 * decoder opened on it is drained into a list of items, which can then be split into video frames
 * and sound blocks, each kept in decoding order.
 */
#include "TestClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace osp::av::test {

std::vector<std::chrono::milliseconds> EveryMs(int count, int intervalMs) {
  std::vector<std::chrono::milliseconds> times;
  for (int i = 0; i < count; ++i) times.emplace_back(i * intervalMs);
  return times;
}

// For index 0 and up, red stays within 30 to 229, green within 41 to 220 and blue within 60 to
// 209, so the casts never wrap. Index 0 gives 30, 220, 60 and index 1 gives 83, 189, 77.
Image FrameColour(int width, int height, int index) {
  return Image::Filled(width, height, static_cast<std::uint8_t>(30 + (index * 53) % 200),
                       static_cast<std::uint8_t>(220 - (index * 31) % 180),
                       static_cast<std::uint8_t>(60 + (index * 17) % 150));
}

void WriteClip(const std::filesystem::path& path, const ClipPlan& plan) {
  VideoWriter writer;
  std::string error;
  // A failed ASSERT returns from this function only; the calling test goes on unless it checks for
  // the failure itself.
  ASSERT_TRUE(writer.Open(path, plan.width, plan.height, plan.options, error)) << error;
  for (std::size_t i = 0; i < plan.times.size(); ++i)
    ASSERT_TRUE(writer.WriteFrame(FrameColour(plan.width, plan.height, static_cast<int>(i)),
                                  plan.times[i], error))
        << error;
  if (plan.options.withAudio) {
    ASSERT_TRUE(writer.WriteAudio(plan.audio, error)) << error;
  }
  ASSERT_TRUE(writer.Close(error)) << error;
}

std::vector<ClipItem> DecodeAll(ClipDecoder& decoder) {
  std::vector<ClipItem> items;
  for (;;) {
    ClipItem item;
    std::string error;
    ClipDecoder::Status status = decoder.Next(item, error);
    if (status == ClipDecoder::Status::End) break;
    // Records the failure without leaving, as ASSERT cannot be used in a function that returns a
    // value. The break below then ends the loop, and the caller gets the items decoded so far.
    EXPECT_EQ(status, ClipDecoder::Status::Ok) << error;
    if (status != ClipDecoder::Status::Ok) break;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<VideoFrame> VideoOf(const std::vector<ClipItem>& items) {
  std::vector<VideoFrame> frames;
  for (const ClipItem& item : items)
    if (auto* frame = std::get_if<VideoFrame>(&item)) frames.push_back(*frame);
  return frames;
}

std::vector<AudioBlock> AudioOf(const std::vector<ClipItem>& items) {
  std::vector<AudioBlock> blocks;
  for (const ClipItem& item : items)
    if (auto* block = std::get_if<AudioBlock>(&item)) blocks.push_back(*block);
  return blocks;
}

std::vector<std::int16_t> Tone(int samples, int hz, int amplitude) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
  // The amplitude must fit in 16 bits, because converting a larger double to int16_t is undefined.
  for (int i = 0; i < samples; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        amplitude * std::sin(2 * std::numbers::pi * hz * i / ClipDecoder::kAudioRate));
  return out;
}

}  // namespace osp::av::test
