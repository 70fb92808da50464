/*
 * Caches decoded audio under two keys: the path as written, and the device and inode behind it.
 * Load decodes only when both miss; Find looks at paths alone.
 */
#include "SoundFiles.h"

#include <sys/stat.h>

#include "av/AudioFileDecoder.h"
#include "runtime/Host.h"

namespace mimlow::headless {

SoundFiles::Samples SoundFiles::Load(const std::filesystem::path& file, std::string& error, std::string* warning) {
  if (auto known = Find(file)) return known;
  struct stat info {};
  const bool identified = ::stat(file.c_str(), &info) == 0;
  const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
  Samples samples;
  if (auto same = identified ? byFile_.find(identity) : byFile_.end(); same != byFile_.end()) {
    samples = same->second;
  } else {
    auto decoded =
        osp::av::DecodeAudioFileU8Mono(file, osp::runtime::kCaptureRate, error, osp::av::kMaxAudioFileSeconds, warning);
    // A failure is stored under neither key, so the next Load tries again.
    if (!decoded) return nullptr;
    samples = std::make_shared<const std::vector<std::uint8_t>>(std::move(*decoded));
    if (identified) byFile_.emplace(identity, samples);
  }
  // A second spelling gets its own entry: after "a.wav", loading "./a.wav" finds the same samples
  // by inode.
  byPath_.emplace(file, samples);
  return samples;
}

SoundFiles::Samples SoundFiles::Find(const std::filesystem::path& file) const {
  const auto known = byPath_.find(file);
  return known == byPath_.end() ? nullptr : known->second;
}

}  // namespace mimlow::headless
