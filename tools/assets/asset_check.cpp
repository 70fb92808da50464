/*
 * Checks finished media files and the drawing's geometry, collecting problems as text instead of
 * stopping at the first. The still picture is checked before the clips because its middle columns,
 * cropped to the clip panel, are the reference for each clip's first and last frames. Without a
 * usable still the clips are checked all the same and only that comparison is skipped. The checks
 * write to a Findings list owned by the public function, which hands the list back at the end.
 */
#include "asset_check.h"

#include <cstdio>
#include <optional>
#include <string>

#include "clip_catalog.h"
#include "geometry.h"
#include "image_compare.h"
#include "media_files.h"
#include "region_fit.h"

namespace mimlow::art {
namespace {

constexpr double kMinFps = 15, kMaxFps = 25;
constexpr double kMinSeconds = 1.5, kMaxSeconds = 4.0;

// Passes exactly two doubles, so a pattern needs two floating-point conversions and whole numbers
// are printed with %.0f. Text beyond 159 characters is cut off.
std::string format(const char* pattern, double a, double b) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

class Findings {
 public:
  void add(const std::string& file, const std::string& problem) { list_.push_back(file + ": " + problem); }
  // Moves the list out, so this is called once, as the last use of the object.
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
};

// An empty result means the reason is already recorded, so callers just stop. Only MediaError
// becomes a finding; other exceptions pass through.
std::optional<MediaSummary> open(const std::filesystem::path& path, const std::string& name, Findings& findings) {
  if (!std::filesystem::is_regular_file(path)) {
    findings.add(name, "missing");
    return std::nullopt;
  }
  try {
    return read_media(path);
  } catch (const MediaError& e) {
    findings.add(name, std::string("unreadable (") + e.what() + ")");
    return std::nullopt;
  }
}

std::optional<Image> check_still(const std::filesystem::path& res, Findings& findings) {
  const std::string name(kStillName);
  const auto media = open(res / name, name, findings);
  if (!media) return std::nullopt;
  if (!media->video || media->video->frame_count != 1) {
    findings.add(name, "is not a single picture");
    return std::nullopt;
  }
  const VideoSummary& v = *media->video;
  if (v.codec != "mjpeg") findings.add(name, "is " + v.codec + ", not JPEG");
  // A wrong size ends the check, since the margins and the crop below are column ranges of the
  // full form.
  if (v.width != kFormWidth || v.height != kFormHeight) {
    findings.add(name, format("is %.0f x %.0f, not 400 x 240", v.width, v.height));
    return std::nullopt;
  }
  const int left = darkest_channel(v.first, 0, kPanelX);
  const int right = darkest_channel(v.first, kPanelX + kPanelWidth, kFormWidth);
  // The floor itself is allowed: 253 passes, 252 is reported.
  if (left < kWhiteFloor) findings.add(name, format("left margin is not white (darkest %.0f, needs %.0f)", left, kWhiteFloor));
  if (right < kWhiteFloor) {
    findings.add(name, format("right margin is not white (darkest %.0f, needs %.0f)", right, kWhiteFloor));
  }
  return crop(v.first, kPanelX, 0, kPanelWidth, kPanelHeight);
}

void compare_frame(const Image& frame, const Image& reference, const std::string& file, const std::string& what,
                   Findings& findings) {
  // Frames of different sizes have no matching pixels to compare; check_clip has already reported
  // a clip of the wrong size.
  if (frame.width != reference.width || frame.height != reference.height) return;
  const ImageDifference d = compare_images(frame, reference);
  if (d.mean > kMaxMeanDifference) {
    findings.add(file, what + format(" differs (mean %.2f, limit %.2f)", d.mean, kMaxMeanDifference));
  }
  // A small local change barely moves the mean over the whole frame, so the worst block has a
  // limit of its own.
  if (d.worst_block > kMaxBlockDifference) {
    findings.add(file, what + format(" differs in places (worst block %.2f, limit %.2f)", d.worst_block, kMaxBlockDifference));
  }
}

void check_clip(const ClipSpec& spec, const std::filesystem::path& res, const std::optional<Image>& still,
                Findings& findings) {
  const std::string name = std::string(kVideoFolder) + "/" + std::string(spec.file_name);
  const auto media = open(res / std::string(kVideoFolder) / std::string(spec.file_name), name, findings);
  if (!media) return;
  // Searching backwards from position 0 tests the prefix only, so any brand that starts with 3g
  // passes.
  if (media->container.find("3gp") == std::string::npos || media->brand.rfind("3g", 0) != 0) {
    findings.add(name, "is not a 3GP file (" + media->container + ", brand '" + media->brand + "')");
  }
  if (!media->video || media->video->frame_count == 0) {
    findings.add(name, "has no video");
    return;
  }
  const VideoSummary& v = *media->video;
  if (v.codec != "mpeg4") findings.add(name, "video is " + v.codec + ", not MPEG-4 Part 2");
  if (v.width != kPanelWidth || v.height != kPanelHeight) {
    findings.add(name, format("is %.0f x %.0f, not 320 x 240", v.width, v.height));
  }
  if (v.fps < kMinFps || v.fps > kMaxFps) findings.add(name, format("runs at %.2f frames a second, not %.0f..25", v.fps, kMinFps));
  // The length follows from the frame count: 61 frames at 20 a second last 3.05 s. A rate of zero
  // gives 0 s, which is reported as too short, instead of a division by zero.
  const double seconds = v.fps > 0 ? v.frame_count / v.fps : 0;
  if (seconds < kMinSeconds || seconds > kMaxSeconds) {
    findings.add(name, format("lasts %.2f s, not %.1f..4 s", seconds, kMinSeconds));
  }
  // The container's own duration gets 0.25 s of slack, so up to 4.25 s passes here.
  if (media->duration > kMaxSeconds + 0.25) findings.add(name, format("container says %.2f s, over %.1f s", media->duration, kMaxSeconds));

  if (spec.has_sound && !media->audio) findings.add(name, "has no sound");
  if (!spec.has_sound && media->audio) findings.add(name, "has sound but should be silent");
  if (spec.has_sound && media->audio) {
    const AudioSummary& a = *media->audio;
    if (a.codec != "aac") findings.add(name, "sound is " + a.codec + ", not AAC");
    if (a.channels != 1) findings.add(name, format("sound has %.0f channels, not %.0f", a.channels, 1));
    if (a.sample_rate != 44100 && a.sample_rate != 48000) {
      findings.add(name, format("sound runs at %.0f Hz, not 44100 or %.0f", a.sample_rate, 48000));
    }
  }
  if (still) {
    compare_frame(v.first, *still, name, "first frame against static.jpg", findings);
    compare_frame(v.last, *still, name, "last frame against static.jpg", findings);
  }
  // A looping clip's last frame is followed by its first, so a visible jump between the two is a
  // finding.
  if (spec.loops) compare_frame(v.last, v.first, name, "last frame against its first (loop)", findings);
}

}  // namespace

std::vector<std::string> check_resources(const std::filesystem::path& res) {
  Findings findings;
  if (!std::filesystem::is_directory(res)) {
    findings.add(res.string(), "is not a folder");
    return findings.take();
  }
  const std::optional<Image> still = check_still(res, findings);
  for (const ClipSpec& spec : kClips) check_clip(spec, res, still, findings);
  return findings.take();
}

std::vector<std::string> check_drawing() {
  Findings findings;
  for (const RegionFit& fit : measure_regions()) {
    // x1 and y1 lie one past the last drawn position, hence the - 1 in the text.
    const std::string where = format("drawn at x %.0f..%.0f", fit.visible.x0, fit.visible.x1 - 1) +
                              format(", y %.0f..%.0f", fit.visible.y0, fit.visible.y1 - 1);
    if (!fit.inside) findings.add(fit.part, "lies outside its touch region (" + where + ")");
    if (fit.width_share < kMinRegionShare || fit.height_share < kMinRegionShare) {
      findings.add(fit.part, "fills too little of its touch region (" + where + ")");
    }
  }
  return findings.take();
}

}  // namespace mimlow::art
