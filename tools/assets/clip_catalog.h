#pragma once

#include <array>
#include <string_view>

namespace mimlow::art {

enum class ClipKind { Talking, Horn, Neck, Udder, Whistle, Legs };

struct ClipSpec {
  ClipKind kind;
  std::string_view file_name;  // inside res/Video
  double seconds;              // motion length; a looping clip repeats after it
  bool has_sound;
  bool loops;
};

inline constexpr int kClipFps = 20;

inline constexpr std::array<ClipSpec, 6> kClips{{
    {ClipKind::Talking, "talking.avi.3GP", 3.0, false, true},
    {ClipKind::Horn, "horn.avi.3GP", 2.5, true, false},
    {ClipKind::Neck, "neck.avi.3GP", 3.0, true, false},
    {ClipKind::Udder, "vumya.avi.3GP", 2.5, true, false},
    {ClipKind::Whistle, "whistle.avi.3GP", 3.5, true, false},
    {ClipKind::Legs, "legs.avi.3GP", 3.0, true, false},
}};

// A looping clip has seconds * fps frames, its last leading into its first;
// the others have one more, so that both the first and the last are at rest.
inline int frame_count(const ClipSpec& clip) {
  const int steps = static_cast<int>(clip.seconds * kClipFps + 0.5);
  return clip.loops ? steps : steps + 1;
}

inline constexpr std::string_view kStillName = "static.jpg";
inline constexpr std::string_view kVideoFolder = "Video";

}  // namespace mimlow::art
