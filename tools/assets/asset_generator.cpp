/*
 * Turns clip specifications into files: each frame's pose is computed from its time and drawn, and
 * the frames are written together with the clip's sound. generate_assets writes the resources and
 * icons, write_preview PNG pictures of the same drawings. Both take their frames from clip_frame
 * and render_panel, so a preview shows the poses of the real clip.
 */
#include "asset_generator.h"

#include <algorithm>
#include <string>

#include "clip_poses.h"
#include "frame_renderer.h"
#include "geometry.h"
#include "icon_set.h"
#include "png_output.h"
#include "sounds.h"

namespace mimlow::art {
namespace {

constexpr int kIconSize = 256;

std::optional<MonoSound> clip_sound(const ClipSpec& spec, double seconds) {
  switch (spec.kind) {
    case ClipKind::Talking: return std::nullopt;
    case ClipKind::Horn: return boing_sound(seconds);
    case ClipKind::Neck: return giggle_sound(seconds);
    case ClipKind::Udder: return moo_sound(seconds);
    case ClipKind::Whistle: return whistle_sound(seconds);
    case ClipKind::Legs: return tap_dance_sound(seconds);
  }
  return std::nullopt;
}

}  // namespace

Clip render_clip(const ClipSpec& spec) {
  Clip clip;
  clip.fps = kClipFps;
  const int count = frame_count(spec);
  clip.frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ClipFrame frame = clip_frame(spec, static_cast<double>(i) / kClipFps);
    clip.frames.push_back(render_panel(frame.pose, frame.marks));
  }
  // The sound lasts as long as the frames do: 51 frames at 20 a second give 2.55 s, although the
  // specification says 2.5.
  if (spec.has_sound) clip.sound = clip_sound(spec, static_cast<double>(count) / kClipFps);
  return clip;
}

void generate_assets(const std::filesystem::path& root) {
  const std::filesystem::path res = root / "res";
  const std::filesystem::path video = res / std::string(kVideoFolder);
  // This also creates res on the way, which the still picture needs.
  std::filesystem::create_directories(video);

  write_jpeg(render_form(CowPose{}), res / std::string(kStillName));
  for (const ClipSpec& spec : kClips) write_clip(render_clip(spec), video / std::string(spec.file_name));
  write_icon_set(root / "data" / "icons" / "hicolor");
}

void write_preview(const std::filesystem::path& folder, int step) {
  std::filesystem::create_directories(folder);
  write_png(render_form(CowPose{}), folder / "still.png", 2);
  write_png(render_icon(kIconSize).get(), folder / "icon.png");
  // One contact sheet per clip, four frames to a row.
  constexpr int kPerRow = 4;
  for (const ClipSpec& spec : kClips) {
    const int count = frame_count(spec);
    // Rounds up, as the row count does: 51 frames with step 5 give 11 pictures in 3 rows. step is
    // a divisor and must be at least 1.
    const int shown = (count + step - 1) / step;
    const int rows = (shown + kPerRow - 1) / kPerRow;
    Image sheet = Image::Filled(kPanelWidth * kPerRow, kPanelHeight * rows, 0, 0, 0);
    for (int k = 0; k < shown; ++k) {
      const int i = std::min(k * step, count - 1);
      const ClipFrame frame = clip_frame(spec, static_cast<double>(i) / kClipFps);
      const Image image = render_panel(frame.pose, frame.marks);
      for (int y = 0; y < kPanelHeight; ++y) {
        // Copies one pixel row into tile k: picture 5 lands in column 1 of row 1, counted from 0.
        // Cells left over in the last row stay black.
        std::copy_n(image.Pixel(0, y), image.Stride(), sheet.Pixel((k % kPerRow) * kPanelWidth, (k / kPerRow) * kPanelHeight + y));
      }
    }
    // Cuts at the first dot, so horn.avi.3GP becomes horn.png.
    write_png(sheet, folder / (std::string(spec.file_name.substr(0, spec.file_name.find('.'))) + ".png"));
  }
}

}  // namespace mimlow::art
