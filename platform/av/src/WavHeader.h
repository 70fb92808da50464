#pragma once
// What a WAV file's header promises about its sound, which FFmpeg's reader
// does not tell when the file holds less. Private to the media layer.

#include <cstdint>
#include <optional>
#include <span>

namespace osp::av {

struct WavData {
  std::uint64_t offset;  // where the sound starts
  std::uint64_t size;    // how many bytes of it the header promises
};

// Null for another kind of file, for a header cut before its sound, and for
// a WAV file that does not say how long it is (a streamed one leaves the
// size at 0 or at its largest value).
std::optional<WavData> DeclaredWavData(std::span<const std::uint8_t> head);

}  // namespace osp::av
