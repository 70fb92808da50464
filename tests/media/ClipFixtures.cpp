/*
 * Makes small video clips whose contents can be checked after decoding, and resource folders
 * filled with them. WriteClip paints each frame in one flat colour: red carries the frame number,
 * green and blue come from the clip's plan, and FrameIndexOf and HasClipColour read them back from
 * a decoded pixel. The two folder functions build their folder on the first call and return the
 * same path afterwards. A clip that cannot be written ends the process.
 */
#include "ClipFixtures.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>
#include <vector>

#include "AppRun.h"
#include "av/VideoWriter.h"

namespace mimlow::test {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Abort(const std::string& what) {
  std::cerr << "clip fixture: " << what << "\n";
  std::abort();
}

std::vector<std::int16_t> Tone(int samples) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    out[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / osp::av::VideoWriter::kAudioRate));
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Red runs from 10 to 244 in steps of 6 and starts again at frame 40, so frames 0 and 40 look the
// same.
std::uint8_t FrameRed(int index) { return static_cast<std::uint8_t>(10 + 6 * (index % 40)); }

// Rounds to the nearest step, so red may be off by 2 either way: frame 5 is written as 40, and 38
// to 42 all give 5. Returns -1 when red fits no frame, such as 0 or 255.
int FrameIndexOf(const std::uint8_t* rgba) {
  const int index = static_cast<int>(std::lround((rgba[0] - 10) / 6.0));
  return index >= 0 && index < 40 ? index : -1;
}

int FrameIndexOf(const osp::av::Image& image) {
  return image.IsEmpty() ? -1 : FrameIndexOf(image.Pixel(image.width / 2, image.height / 2));
}

// Red is left out because it changes with the frame. The margin of 12 allows for lossy coding: a
// planned green of 90 accepts 78 to 102.
bool HasClipColour(const std::uint8_t* rgba, const ClipPlan& plan) {
  return std::abs(rgba[1] - plan.green) <= 12 && std::abs(rgba[2] - plan.blue) <= 12;
}

void WriteClip(const fs::path& path, const ClipPlan& plan) {
  osp::av::VideoWriter writer;
  const osp::av::VideoWriterOptions options{osp::av::VideoCodec::Mpeg4, osp::av::VideoContainer::ThreeGp, plan.sound};
  std::string error;
  if (!writer.Open(path, 320, 240, options, error)) Abort(error);
  for (int i = 0; i < plan.frames; ++i) {
    const auto frame = osp::av::Image::Filled(320, 240, FrameRed(i), plan.green, plan.blue);
    // The time comes from the frame number rather than a running sum, so rounding to milliseconds
    // does not add up.
    if (!writer.WriteFrame(frame, std::chrono::milliseconds(i * 1000 / kClipFps), error)) Abort(error);
  }
  // As many samples as the frames last, so sound and picture end together.
  if (plan.sound && !writer.WriteAudio(Tone(plan.frames * osp::av::VideoWriter::kAudioRate / kClipFps), error)) {
    Abort(error);
  }
  if (!writer.Close(error)) Abort(error);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the first three quarters of a finished clip, so 1000 bytes become 750 and whatever the
// container stores at the end is lost.
void WriteTruncatedClip(const fs::path& path, const ClipPlan& plan) {
  const fs::path whole = fs::path(path).concat(".whole");
  WriteClip(whole, plan);
  const std::string bytes = ReadAll(whole);
  fs::remove(whole);
  WriteFile(path, bytes.substr(0, bytes.size() * 3 / 4));
}

// An unknown name aborts, so the reference returned is always to an entry of kAppClips.
const ClipPlan& AppClipPlan(const std::string& name) {
  for (const AppClip& clip : kAppClips) {
    if (name == clip.name) return clip.plan;
  }
  Abort("no clip " + name);
}

fs::path ClipResources() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("mimlow-test-clips-" + std::to_string(getpid()));
    const fs::path video = d / "240x400" / "Video";
    fs::create_directories(video);
    for (const AppClip& clip : kAppClips) WriteClip(video / clip.name, clip.plan);
    WriteFile(video / "empty.3GP", "");
    WriteFile(video / "text.3GP", "This is not a video, only a few words of text.\n");
    WriteTruncatedClip(video / "truncated.3GP", {40, 90, 90, true});
    WriteClip(video / "short.3GP", {10, 30, 30, true});
    fs::copy_file(FixtureResources() / "static.jpg", d / "static.jpg", fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

}  // namespace mimlow::test

namespace mimlow::test {

fs::path BrokenClipResources() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("mimlow-test-broken-clips-" + std::to_string(getpid()));
    const fs::path video = d / "240x400" / "Video";
    fs::create_directories(video);
    for (const AppClip& clip : kAppClips) WriteClip(video / clip.name, clip.plan);
    // These replace three of the good clips just written, under the same names; the other clips
    // stay whole.
    WriteFile(video / "horn.avi.3GP", "");
    WriteFile(video / "neck.avi.3GP", "This is not a video, only a few words of text.\n");
    WriteTruncatedClip(video / "vumya.avi.3GP", AppClipPlan("vumya.avi.3GP"));
    fs::copy_file(FixtureResources() / "static.jpg", d / "static.jpg", fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

}  // namespace mimlow::test
