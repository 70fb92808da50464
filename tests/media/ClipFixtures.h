// Clips for the player's tests, made on the spot with the media layer in the
// format the application's own clips use (3GP, MPEG-4 Part 2, AAC sound).
// Each clip has a colour of its own; frame i of a clip carries i in its red
// channel, so a frame on screen tells which clip and which frame it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "av/Image.h"

namespace mimlow::test {

inline constexpr int kClipFps = 20;

struct ClipPlan {
  int frames = 20;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool sound = false;  // a 440 Hz tone all along
};

// Writes the clip; aborts the test on failure.
void WriteClip(const std::filesystem::path& path, const ClipPlan& plan);
// The first three quarters of a clip's bytes: it opens, and fails part-way.
void WriteTruncatedClip(const std::filesystem::path& path, const ClipPlan& plan);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The red value of frame i, and back (-1 when it is none of them).
std::uint8_t FrameRed(int index);
int FrameIndexOf(const std::uint8_t* rgba);
int FrameIndexOf(const osp::av::Image& image);
// Whether a pixel has a clip's colour (green and blue within a margin).
bool HasClipColour(const std::uint8_t* rgba, const ClipPlan& plan);

// The application's clips as the tests use them.
struct AppClip {
  const char* name;  // under /Res/240x400/Video/
  ClipPlan plan;
};
inline constexpr AppClip kAppClips[] = {
    {"talking.avi.3GP", {30, 200, 40, false}}, {"horn.avi.3GP", {30, 90, 220, true}},
    {"neck.avi.3GP", {20, 200, 200, true}},    {"vumya.avi.3GP", {40, 120, 60, true}},
    {"whistle.avi.3GP", {36, 60, 120, true}},  {"legs.avi.3GP", {30, 160, 160, true}},
};
const ClipPlan& AppClipPlan(const std::string& name);

// A resource folder of the tests' own: the still picture and, in
// 240x400/Video/, the application's clips and beside them the broken ones:
// empty.3GP, text.3GP (not a video), truncated.3GP (fails part-way),
// and short.3GP (half a second with sound).
std::filesystem::path ClipResources();
// The same with the hot regions' clips broken: horn.avi.3GP empty,
// neck.avi.3GP not a video, vumya.avi.3GP truncated.
std::filesystem::path BrokenClipResources();

}  // namespace mimlow::test
