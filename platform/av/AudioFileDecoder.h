#pragma once
// Decoding the first audio stream of any file FFmpeg reads into unsigned
// 8-bit mono samples (128 is silence) at a chosen rate, whole file at once.
// Files that decode to more than an hour of sound are refused rather than
// filling memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace osp::av {

inline constexpr int kMaxAudioFileSeconds = 3600;

// sampleRate must be between 1000 and 384000. Errors (missing, empty, no
// audio stream, a format that cannot be decoded, longer than maxSeconds)
// give nullopt and a message. Decoding stops as soon as the sound is known
// to be too long. A file that is used only in part, as it holds less than
// its header promises, sets `warning`, when given, to one sentence saying
// so; otherwise it is left empty.
std::optional<std::vector<std::uint8_t>> DecodeAudioFileU8Mono(
    const std::filesystem::path& path, int sampleRate, std::string& error,
    int maxSeconds = kMaxAudioFileSeconds, std::string* warning = nullptr);

std::optional<std::vector<std::uint8_t>> DecodeAudioBytesU8Mono(
    std::span<const std::uint8_t> bytes, int sampleRate, std::string& error,
    int maxSeconds = kMaxAudioFileSeconds, std::string* warning = nullptr);

}  // namespace osp::av
